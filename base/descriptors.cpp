// Reading through descriptors.
#include "descriptors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessel {

ssize_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    // EINTR means a signal came before any byte was read, so the read is repeated; 0, the end of
    // the file, goes back to the caller.
    if (got >= 0 || errno != EINTR) return got;
  }
}

int openForReading(const std::string& name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

std::optional<std::string> readSmallFile(const std::string& name, size_t most) {
  const int fd = openForReading(name);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = readSome(fd, buffer, sizeof buffer)) > 0 && text.size() <= most) text.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  // The loop also ends with got above 0, once text has passed most.
  if (got < 0 || text.size() > most) return std::nullopt;
  return text;
}

}  // namespace tessel
