// Result file writer: one write(2) per line, so that every finished line has
// reached the file before the next bin is looked at.
#include "results.hpp"

#include "console.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

void writeResults(const std::string& name, int32_t chromosomeSize, const int32_t* states,
                  const double* probabilities, const int32_t* binValues) {
  // A file size limit or a reader that went away must show as a failed write,
  // not end the process with a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("ERROR: Unable to open file: " + name, ExitResultFile);
  const std::string cannotWrite = "ERROR: Unable to write file: " + name;
  char line[ResultLineRoom];
  for (int32_t i = 0; i < chromosomeSize; ++i) {
    if (probabilities[i] > ReportThreshold) {
      char* end = formatResultLine(line, i, states[i], probabilities[i], binValues[i]);
      if (!writeAll(fd, line, static_cast<size_t>(end - line))) fail(cannotWrite, ExitResultFile);
    }
  }
  if (::close(fd) != 0) fail(cannotWrite, ExitResultFile);
}
