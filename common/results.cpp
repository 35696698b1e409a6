// Result file writer: one write(2) per line, so that every finished line has
// reached the file before the next bin is looked at.
#include "results.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

}  // namespace

void writeResults(const std::string& name, const PathArrays& path, const BinValueArray& binValues) {
  // A file size limit or a reader that went away must show as a failed write,
  // not end the process with a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  OutputFile file{::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.fd < 0) throw Refusal("ERROR: Unable to open file: " + name, ExitResultFile);
  const std::string cannotWrite = "ERROR: Unable to write file: " + name;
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
