// The lines of a text read in chunks, with no limit on a line's length: the
// one line reader of every text file (through InputFile: plain, gzip, BGZF).
#pragma once

#include "descriptors.hpp"
#include "text.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessel {

enum class LinesEnd { AtEnd, Stopped, ReadError };

// readChunk(buffer, size) yields the text: bytes read, 0 at its end, -1 on an
// error. A last line without a line feed is a line; a final line feed does not
// start another one (the lines std::getline yields). After a read error no
// line is given, the unfinished one before it neither.
class LineReader {
 public:
  using ReadChunk = std::function<ssize_t(char* buffer, size_t size)>;

  explicit LineReader(ReadChunk readChunk, size_t chunkSize = size_t(1) << 20)
      : readChunk_(std::move(readChunk)), chunk_(chunkSize) {}

  // The next line, without its line feed, valid until the next call; false at
  // the end of the text or on a read error.
  bool next(std::string_view& line) {
    if (carriedGiven_) {
      carried_.clear();
      carriedGiven_ = false;
    }
    for (;;) {
      if (nextLine(rest_, line)) {
        ++lineNumber_;
        if (carried_.empty()) return true;
        carried_.append(line);
        line = carried_;
        carriedGiven_ = true;
        return true;
      }
      carried_.append(rest_);
      rest_ = {};
      if (ended_) return false;
      const ssize_t got = readChunk_(chunk_.data(), chunk_.size());
      if (got < 0) {
        failed_ = ended_ = true;
        carried_.clear();
        return false;
      }
      if (got == 0) {
        ended_ = true;
        if (carried_.empty()) return false;
        ++lineNumber_;
        line = carried_;
        carriedGiven_ = true;
        return true;
      }
      rest_ = std::string_view(chunk_.data(), static_cast<size_t>(got));
    }
  }

  // Whether the text ended with a read error.
  bool failed() const { return failed_; }
  // The number of the line last given, from 1.
  int64_t lineNumber() const { return lineNumber_; }

 private:
  ReadChunk readChunk_;
  std::vector<char> chunk_;
  std::string_view rest_;  // the part of the chunk not yet given
  std::string carried_;    // the start of a line that runs past the chunk
  bool carriedGiven_ = false;
  bool ended_ = false;
  bool failed_ = false;
  int64_t lineNumber_ = 0;
};

// Hands every line to onLine until onLine returns false or the text ends.
template <class OnLine>
LinesEnd forEachLineOf(LineReader::ReadChunk readChunk, OnLine&& onLine, size_t chunkSize = size_t(1) << 20) {
  LineReader lines(std::move(readChunk), chunkSize);
  std::string_view line;
  while (lines.next(line))
    if (!onLine(line)) return LinesEnd::Stopped;
  return lines.failed() ? LinesEnd::ReadError : LinesEnd::AtEnd;
}

// The lines of a file descriptor.
template <class OnLine>
LinesEnd forEachLine(int fd, OnLine&& onLine, size_t chunkSize = size_t(1) << 20) {
  return forEachLineOf([fd](char* buffer, size_t size) { return readSome(fd, buffer, size); },
                       std::forward<OnLine>(onLine), chunkSize);
}

}  // namespace tessel
