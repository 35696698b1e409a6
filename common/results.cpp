// Result file writer: one write(2) per line, so that every finished line has
// reached the file before the next bin is looked at.
#include "results.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

char* formatResultLine(char* out, int32_t bin, int32_t state, double probability, int32_t value) {
  out = appendNumber(out, int64_t{bin});
  *out++ = '\t';
  out = appendNumber(out, int64_t{state});
  *out++ = '\t';
  out = appendNumber(out, probability);
  *out++ = '\t';
  out = appendNumber(out, int64_t{value});
  *out++ = '\n';
  return out;
}

std::string cannotOpenLine(const std::string& name) { return "ERROR: Unable to open file: " + shown(name); }
std::string cannotWriteLine(const std::string& name) { return "ERROR: Unable to write file: " + shown(name); }

namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Closes the file on every path; a failed close is a failed write.
struct OutputFile {
  int fd;
  ~OutputFile() {
    if (fd >= 0) ::close(fd);
  }
  bool close() {
    const int status = ::close(fd);
    fd = -1;
    return status == 0;
  }
};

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

// Takes a regular file for this run: locked, then emptied. A device or a pipe
// (/dev/null, /dev/stdout) has nothing to empty and is no run's own: many runs
// may write it at once, so it is not locked.
bool takeForThisRun(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) return true;
  return lockForThisRun(fd) && ::ftruncate(fd, 0) == 0;
}

}  // namespace

void writeResults(const std::string& name, const PathArrays& path, const BinValueArray& binValues) {
  // A reader that went away must show as a failed write, not end the process
  // with a signal (main ignores the signal of a file size limit).
  std::signal(SIGPIPE, SIG_IGN);
  const Refusal cannotOpen(cannotOpenLine(name), ExitResultFile);
  // Opened without O_TRUNC: the file is emptied only once this run holds it.
  OutputFile file{::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
  if (file.fd < 0 || !takeForThisRun(file.fd)) throw cannotOpen;
  const std::string cannotWrite = cannotWriteLine(name);
  const int32_t* states = path.states.data();
  const double* probabilities = path.probabilities.data();
  const int32_t* values = binValues.data();
  char line[ResultLineRoom];
  for (int32_t i = 0; i < path.size(); ++i) {
    if (probabilities[i] > ReportThreshold) {
      char* end = formatResultLine(line, i, states[i], probabilities[i], values[i]);
      if (!writeAll(file.fd, line, static_cast<size_t>(end - line))) throw Refusal(cannotWrite, ExitResultFile);
    }
  }
  if (!file.close()) throw Refusal(cannotWrite, ExitResultFile);
}

}  // namespace tessel
