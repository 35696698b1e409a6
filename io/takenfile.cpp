// Taking the output files of a run.
#include "takenfile.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// An exclusive lock, not waited for, so that two runs writing one file can
// never mix their lines. False when another run holds it; a file system that
// keeps no locks is written as before.
bool lockForThisRun(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
}

bool isRegular(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Opened without O_TRUNC: a file is emptied only once this run holds every
// one. created tells whether this run made it.
int openForWriting(const std::string& name, bool& created) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

TakenFile::TakenFile(TakenFile&& other) noexcept
    : name_(std::move(other.name_)), fd_(other.fd_), created_(other.created_) {
  other.fd_ = -1;
  other.created_ = false;
}

TakenFile& TakenFile::operator=(TakenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    created_ = other.created_;
    other.fd_ = -1;
    other.created_ = false;
  }
  return *this;
}

TakenFile::~TakenFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TakenFile::write(std::string_view text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool TakenFile::close() {
  const int status = ::close(fd_);
  fd_ = -1;
  return status == 0;
}

std::string cannotOpenLine(const std::string& name) { return "ERROR: Unable to open file: " + shown(name); }
std::string cannotWriteLine(const std::string& name) { return "ERROR: Unable to write file: " + shown(name); }

RunOutputs::RunOutputs(const std::string& resultFile, const std::optional<std::string>& regionFile) {
  // A reader that went away must show as a failed write, not end the process
  // with a signal (main ignores the signal of a file size limit).
  std::signal(SIGPIPE, SIG_IGN);
  const auto take = [](const std::string& name) -> std::optional<TakenFile> {
    bool created;
    const int fd = openForWriting(name, created);
    if (fd < 0) return std::nullopt;
    TakenFile file(name, fd, created);
    if (isRegular(fd) && !lockForThisRun(fd)) return std::nullopt;  // another run's, not removed
    return file;
  };
  const auto giveBack = [](std::optional<TakenFile>& file) {
    if (file && file->created_) ::unlink(file->name_.c_str());
    file.reset();
  };
  result_ = take(resultFile);
  if (!result_) throw Refusal(cannotOpenLine(resultFile), ExitResultFile);
  if (regionFile) {
    regions_ = take(*regionFile);
    if (!regions_) {
      giveBack(result_);
      throw Refusal(cannotOpenLine(*regionFile), ExitResultFile);
    }
  }
  for (TakenFile* file : {&*result_, regions_ ? &*regions_ : nullptr})
    if (file != nullptr && isRegular(file->fd_) && ::ftruncate(file->fd_, 0) != 0) {
      const std::string name = file->name_;
      giveBack(regions_);
      giveBack(result_);
      throw Refusal(cannotOpenLine(name), ExitResultFile);
    }
}

}  // namespace tessel
