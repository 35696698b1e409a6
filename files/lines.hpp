// Line-by-line reading, with no limit on a line's length.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessel {

enum class LinesEnd { AtEnd, Stopped, ReadError };

// read(2) that retries when interrupted; -1 on a read error.
ssize_t readSome(int fd, char* buffer, size_t size);

// Hands every line, without its line feed, to onLine until onLine returns false
// or the text ends. A last line without a line feed is a line; a final line feed
// does not start another one (the lines std::getline yields). readChunk(buffer,
// size) yields the text: bytes read, 0 at its end, -1 on an error.
template <class ReadChunk, class OnLine>
LinesEnd forEachLineOf(ReadChunk&& readChunk, OnLine&& onLine, size_t chunkSize = size_t(1) << 20) {
  std::vector<char> chunk(chunkSize);
  std::string carried;  // the start of a line that runs past the chunk
  for (;;) {
    ssize_t got = readChunk(chunk.data(), chunk.size());
    if (got < 0) return LinesEnd::ReadError;
    if (got == 0) break;
    const char* p = chunk.data();
    const char* end = p + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (lf == nullptr) {
        carried.append(p, end);
        break;
      }
      bool more;
      if (carried.empty()) {
        more = onLine(std::string_view(p, static_cast<size_t>(lf - p)));
      } else {
        carried.append(p, lf);
        more = onLine(std::string_view(carried));
        carried.clear();
      }
      if (!more) return LinesEnd::Stopped;
      p = lf + 1;
    }
  }
  if (!carried.empty() && !onLine(std::string_view(carried))) return LinesEnd::Stopped;
  return LinesEnd::AtEnd;
}

// The lines of a file descriptor.
template <class OnLine>
LinesEnd forEachLine(int fd, OnLine&& onLine, size_t chunkSize = size_t(1) << 20) {
  return forEachLineOf([fd](char* buffer, size_t size) { return readSome(fd, buffer, size); },
                       std::forward<OnLine>(onLine), chunkSize);
}

// Opens a file for reading; -1 when it cannot be opened.
int openForReading(const std::string& name);

}  // namespace tessel
