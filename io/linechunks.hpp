// Text read in chunks cut at line ends, each chunk worked on by one of several
// threads, and the results handed back in file order on the calling thread:
// the threaded path of the line reader.
#pragma once

#include "lines.hpp"
#include "threads.hpp"

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessel {

// The last line feed in [from, to), or nullptr.
inline const char* lastLineFeedIn(const char* from, const char* to) {
  while (to > from)
    if (*--to == '\n') return to;
  return nullptr;
}

// Reads the text with readChunk(buffer, size) (bytes read, 0 at the end, -1 on
// an error) and cuts it into chunks of about chunkBytes that end at a line
// feed: the last chunk ends where the text ends, and a line longer than a chunk
// makes its chunk longer. work(text, result) runs on threads - 1 threads for
// every chunk (text: its whole lines, the same lines LineReader would give);
// apply(result) runs on the calling thread for each chunk, in file order, and
// returns false to stop. Returns how the text ended: a read error comes after
// every chunk before it has been applied, and only the whole lines before it
// count. An exception from work is thrown again from here, after the results
// before it have been applied.
template <class Result, class ReadChunk, class Work, class Apply>
LinesEnd forEachChunkOf(ReadChunk&& readChunk, int threads, size_t chunkBytes, Work&& work, Apply&& apply) {
  struct Chunk {
    std::vector<char> text;
    Result result;
  };
  std::vector<char> carried;  // the start of a line that runs past a chunk
  LinesEnd end = LinesEnd::AtEnd;
  bool textEnded = false, stopped = false;
  const auto produce = [&](Chunk& chunk) {
    if (textEnded) return false;
    chunk.text.swap(carried);
    carried.clear();
    // Read until the chunk is full and holds a line feed, or the text ends.
    size_t searched = 0;
    const char* lastLineFeed = nullptr;
    for (;;) {
      const size_t have = chunk.text.size();
      if (have >= chunkBytes) {
        lastLineFeed = lastLineFeedIn(chunk.text.data() + searched, chunk.text.data() + have);
        if (lastLineFeed != nullptr) break;
        searched = have;
      }
      const size_t room = have < chunkBytes ? chunkBytes - have : chunkBytes;
      chunk.text.resize(have + room);
      const ssize_t got = readChunk(chunk.text.data() + have, room);
      chunk.text.resize(have + static_cast<size_t>(got > 0 ? got : 0));
      if (got > 0) continue;
      textEnded = true;
      if (got < 0) {
        end = LinesEnd::ReadError;
        const char* lf = lastLineFeedIn(chunk.text.data(), chunk.text.data() + chunk.text.size());
        chunk.text.resize(lf == nullptr ? 0 : static_cast<size_t>(lf - chunk.text.data()) + 1);
      }
      break;
    }
    if (lastLineFeed != nullptr) {
      const size_t cut = static_cast<size_t>(lastLineFeed - chunk.text.data()) + 1;
      carried.assign(chunk.text.begin() + static_cast<std::ptrdiff_t>(cut), chunk.text.end());
      chunk.text.resize(cut);
    }
    return !chunk.text.empty();
  };
  forEachInOrder<Chunk>(
      threads, produce, [&](Chunk& chunk) { work(std::string_view(chunk.text.data(), chunk.text.size()), chunk.result); },
      [&](Chunk& chunk) {
        if (!apply(chunk.result)) stopped = true;
        return !stopped;
      });
  if (stopped) return LinesEnd::Stopped;
  return end;
}

}  // namespace tessel
