// Text read in chunks cut at line ends, each chunk worked on by one of several
// threads, and the results handed back in file order on the calling thread.
#pragma once

#include "lines.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <vector>

namespace tessel {

// The chunks in flight for each thread: enough that reading, working and
// handing back overlap.
inline constexpr int ChunksPerThread = 2;

// Reads the text with readChunk(buffer, size) (bytes read, 0 at the end, -1 on
// an error) and cuts it into chunks of about chunkBytes that end at a line
// feed: the last chunk ends where the text ends, and a line longer than a chunk
// makes its chunk longer. work(text, result) runs on threads - 1 threads for
// every chunk (text: its whole lines, the same lines forEachLineOf would give);
// apply(result) runs on the calling thread for each chunk, in file order, and
// returns false to stop. Returns how the text ended: a read error comes after
// every chunk before it has been applied. An exception from work is thrown
// again from here, after the results before it have been applied.
// The last line feed in [from, to), or nullptr.
inline const char* lastLineFeedIn(const char* from, const char* to) {
  while (to > from)
    if (*--to == '\n') return to;
  return nullptr;
}

template <class Result, class ReadChunk, class Work, class Apply>
LinesEnd forEachChunkOf(ReadChunk&& readChunk, int threads, size_t chunkBytes, Work&& work, Apply&& apply) {
  struct Slot {
    std::vector<char> text;
    Result result;
    bool worked = false;
    std::exception_ptr failure;
  };
  const int workers = threads > 1 ? threads - 1 : 1;
  const size_t slotCount = static_cast<size_t>(workers) * ChunksPerThread + 1;
  std::vector<Slot> slots(slotCount);
  std::mutex lock;
  std::condition_variable chunkReady, chunkWorked;
  std::deque<Slot*> waiting;
  bool ending = false;

  const auto worker = [&] {
    for (;;) {
      Slot* slot;
      {
        std::unique_lock<std::mutex> hold(lock);
        chunkReady.wait(hold, [&] { return ending || !waiting.empty(); });
        if (ending) return;
        slot = waiting.front();
        waiting.pop_front();
      }
      std::exception_ptr failure;
      try {
        work(std::string_view(slot->text.data(), slot->text.size()), slot->result);
      } catch (...) {
        failure = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> hold(lock);
        slot->failure = failure;
        slot->worked = true;
      }
      chunkWorked.notify_one();
    }
  };

  // Stops the workers on every way out, once what they hold is done.
  struct Crew {
    std::vector<std::jthread> threads;
    std::mutex& lock;
    bool& ending;
    std::condition_variable& chunkReady;
    ~Crew() {
      {
        const std::lock_guard<std::mutex> hold(lock);
        ending = true;
      }
      chunkReady.notify_all();
    }
  } crew{{}, lock, ending, chunkReady};
  try {
    for (int t = 0; t < workers; ++t) crew.threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // Fewer threads than asked for; with none, the calling thread works each
    // chunk itself.
  }
  const bool alone = crew.threads.empty();

  size_t submitted = 0, applied = 0;
  bool stopped = false;
  // Applies the oldest chunk in flight once it is worked.
  const auto applyOldest = [&] {
    Slot& slot = slots[applied % slotCount];
    {
      std::unique_lock<std::mutex> hold(lock);
      chunkWorked.wait(hold, [&] { return slot.worked; });
      slot.worked = false;
    }
    ++applied;
    if (slot.failure) std::rethrow_exception(slot.failure);
    if (!stopped && !apply(slot.result)) stopped = true;
  };
  const auto submit = [&](Slot& slot) {
    if (alone) {
      try {
        work(std::string_view(slot.text.data(), slot.text.size()), slot.result);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.worked = true;
      ++submitted;
      return;
    }
    {
      const std::lock_guard<std::mutex> hold(lock);
      waiting.push_back(&slot);
    }
    ++submitted;
    chunkReady.notify_one();
  };

  std::vector<char> carried;  // the start of a line that runs past a chunk
  LinesEnd end = LinesEnd::AtEnd;
  bool textEnded = false;
  while (!textEnded && !stopped) {
    if (submitted - applied == slotCount) applyOldest();
    if (stopped) break;
    Slot& slot = slots[submitted % slotCount];
    slot.text.swap(carried);
    carried.clear();
    // Read until the chunk is full and holds a line feed, or the text ends.
    size_t searched = 0;
    const char* lastLineFeed = nullptr;
    for (;;) {
      const size_t have = slot.text.size();
      if (have >= chunkBytes) {
        lastLineFeed = lastLineFeedIn(slot.text.data() + searched, slot.text.data() + have);
        if (lastLineFeed != nullptr) break;
        searched = have;
      }
      const size_t room = have < chunkBytes ? chunkBytes - have : chunkBytes;
      slot.text.resize(have + room);
      const ssize_t got = readChunk(slot.text.data() + have, room);
      slot.text.resize(have + static_cast<size_t>(got > 0 ? got : 0));
      if (got > 0) continue;
      textEnded = true;
      if (got < 0) {
        // Only the whole lines before an error count, as in forEachLineOf.
        end = LinesEnd::ReadError;
        const char* lf = lastLineFeedIn(slot.text.data(), slot.text.data() + slot.text.size());
        slot.text.resize(lf == nullptr ? 0 : static_cast<size_t>(lf - slot.text.data()) + 1);
      }
      break;
    }
    if (lastLineFeed != nullptr) {
      const size_t cut = static_cast<size_t>(lastLineFeed - slot.text.data()) + 1;
      carried.assign(slot.text.begin() + static_cast<std::ptrdiff_t>(cut), slot.text.end());
      slot.text.resize(cut);
    }
    if (slot.text.empty()) break;
    submit(slot);
  }
  while (applied < submitted) applyOldest();
  if (stopped) return LinesEnd::Stopped;
  return end;
}

}  // namespace tessel
