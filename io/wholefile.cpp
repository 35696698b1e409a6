// Whole-or-nothing output files.
#include "wholefile.hpp"

#include "refusal.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// The temporary file goes in the target's own folder because a rename cannot cross file systems:
// "out/a.bw" gives "out/.a.bw.partial-XXXXXX", and a bare "a.bw" gives ".a.bw.partial-XXXXXX".
std::string temporaryPattern(const std::string& target) {
  const std::filesystem::path path(target);
  const std::string folder = path.parent_path().string();
  std::string base = path.filename().string();
  if (base.empty()) base = "output";
  return (folder.empty() ? "" : folder + "/") + "." + base + ".partial-XXXXXX";
}

}  // namespace

mode_t modeOfNew(mode_t requested) {
  static const mode_t mask = [] {
    // The umask can only be read by setting it, so it is zero for a moment and then put back. With
    // a umask of 022, a requested 0666 becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  return requested & ~mask;
}

WholeFile::WholeFile(std::string target, std::string shownAs)
    : target_(std::move(target)), shownAs_(shownAs.empty() ? target_ : std::move(shownAs)) {
  modeOfNew(0);
  struct stat status;
  // An existing folder is not caught here: it goes on to the temporary file, and the rename in
  // commit refuses it.
  if (::stat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    file_ = std::fopen(target_.c_str(), "we");
    if (file_ == nullptr) refuse(errno);
    return;
  }
  std::string pattern = temporaryPattern(target_);
  int fd;
  {
    const SignalsWait made;  // listed as soon as it exists
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) refuse(errno);
    unfinished_.list(pattern);
  }
  temporary_ = pattern;
  // mkstemp makes the file private; the finished file gets the usual mode.
  if (::fchmod(fd, modeOfNew(0666)) != 0) dropTemporary(fd, errno);
  adopt(fd, size_t(1) << 20);
}

WholeFile WholeFile::inUnfinishedFolder(std::string path, std::string shownAs) {
  return WholeFile(Unfinished{}, std::move(path), std::move(shownAs));
}

WholeFile::WholeFile(Unfinished, std::string path, std::string shownAs)
    : target_(std::move(path)), shownAs_(std::move(shownAs)), renamed_(false) {
  int fd;
  {
    const SignalsWait made;  // never into a folder a signal has just removed
    fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) refuse(errno);
  // With renamed_ false, commit leaves the file where it is; this name lets the destructor remove
  // it when commit has not succeeded.
  temporary_ = target_;
  adopt(fd, size_t(1) << 16);
}

void WholeFile::adopt(int fd, size_t buffer) {
  if ((file_ = ::fdopen(fd, "w")) == nullptr) dropTemporary(fd, errno);
  std::setvbuf(file_, nullptr, _IOFBF, buffer);
}

// The constructors need this because one that throws never runs the destructor. The error comes in
// as a value since close and unlink may change errno.
void WholeFile::dropTemporary(int fd, int error) {
  ::close(fd);
  ::unlink(temporary_.c_str());
  unfinished_.release();
  temporary_.clear();
  refuse(error);
}

WholeFile::~WholeFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  unfinished_.release();
}

void WholeFile::writeAt(int64_t offset, std::string_view bytes) {
  // The buffered bytes must reach the file first, or a later flush would write the old ones over
  // these. pwrite then leaves the stream's position alone.
  if (file_ == nullptr || std::fflush(file_) != 0) refuse(errno);
  const int fd = ::fileno(file_);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) refuse(wrote < 0 ? errno : EIO);
    done += static_cast<size_t>(wrote);
  }
}

void WholeFile::refuse(int error) const {
  throw Refusal::about(shownAs_, "cannot be written (" + std::string(std::strerror(error != 0 ? error : EIO)) + ")");
}

void WholeFile::write(std::string_view text) {
  if (text.empty()) return;
  if (file_ == nullptr || std::fwrite(text.data(), 1, text.size(), file_) != text.size()) refuse(errno);
}

void WholeFile::commit() {
  if (file_ != nullptr) {
    std::FILE* file = file_;
    // Cleared before anything can throw, so that the destructor does not close the stream a second
    // time.
    file_ = nullptr;
    // When only an earlier write failed, fflush may succeed and set no errno; the zero then
    // becomes EIO in refuse instead of a stale reason.
    errno = 0;
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const int error = errno;
    if (std::fclose(file) != 0 || !flushed) refuse(flushed ? errno : error);
  }
  if (renamed_ && !temporary_.empty()) {
    // A signal finds the file either still temporary or in place.
    const SignalsWait placing;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) refuse(errno);
    unfinished_.release();
  }
  committed_ = true;
}

}  // namespace tessel
