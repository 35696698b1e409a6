// Raw reading: the programs read their inputs with read(2), so that a read
// error is seen as one and never taken for the end of the file.
#include "lines.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessel {

ssize_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int openForReading(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace tessel
