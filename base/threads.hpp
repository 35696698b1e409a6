// The number of threads a run works with, and the work it hands to them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tessel {

// The most threads a run takes on its own, however many cores the machine has.
inline constexpr int MostThreads = 8;
// The most that TESSEL_THREADS may ask for.
inline constexpr int MostRequestedThreads = 64;

// TESSEL_THREADS when it is set and not empty, else the cores the process may run on (the
// machine's, or fewer under an affinity mask) up to MostThreads;
// 1 runs every step on the calling thread. Throws the Refusal
// "Invalid TESSEL_THREADS <text>: a whole number from 1 to 64" for any other value.
int runThreads();

// The same rule for a given text (nullptr: not set) and core count.
int threadsFor(const char* requested, unsigned cores);

// Calls work(part) for every part from 0 to parts - 1, on up to threads
// threads (the caller's among them), and returns when every call has returned.
// The first exception a call throws is thrown again here.
void forEachPart(int threads, int64_t parts, const std::function<void(int64_t part)>& work);

// The items in flight for each working thread: enough that producing,
// working and consuming overlap.
inline constexpr int ItemsPerThread = 2;

// Ordered work on threads, the one pipeline of the programs (the reader's
// chunks, the result writer's blocks): produce(item) fills the next item on
// the calling thread and returns false when there is none; work(item) runs on
// up to threads - 1 other threads (on the calling thread when there are none
// to be had); consume(item) runs on the calling thread for every item, in the
// order they were produced, and returns false to stop. Items are reused:
// produce gets one whose earlier contents it may keep (its buffers). The
// first exception of work is thrown again here once the items before it are
// consumed; one of produce or consume at once, after the items in flight are
// worked.
template <class Item, class Produce, class Work, class Consume>
void forEachInOrder(int threads, Produce&& produce, Work&& work, Consume&& consume) {
  struct Slot {
    Item item;
    bool worked = false;
    std::exception_ptr failure;
  };
  const int workers = threads > 1 ? threads - 1 : 1;
  const size_t slotCount = static_cast<size_t>(workers) * ItemsPerThread + 1;
  std::vector<Slot> slots(slotCount);
  std::mutex lock;
  std::condition_variable itemReady, itemWorked;
  std::deque<Slot*> waiting;
  bool ending = false;

  const auto workOn = [&work](Slot& slot) {
    try {
      work(slot.item);
    } catch (...) {
      slot.failure = std::current_exception();
    }
  };
  const auto worker = [&] {
    for (;;) {
      Slot* slot;
      {
        std::unique_lock<std::mutex> hold(lock);
        itemReady.wait(hold, [&] { return ending || !waiting.empty(); });
        if (waiting.empty()) return;
        slot = waiting.front();
        waiting.pop_front();
      }
      workOn(*slot);
      {
        const std::lock_guard<std::mutex> hold(lock);
        slot->worked = true;
      }
      itemWorked.notify_one();
    }
  };

  size_t produced = 0, consumed = 0;
  // Stops the workers on every way out, once they have worked what was
  // handed to them (they use the slots and this frame).
  struct Crew {
    std::vector<std::jthread> threads;
    std::mutex& lock;
    bool& ending;
    std::condition_variable& itemReady;
    ~Crew() {
      {
        const std::lock_guard<std::mutex> hold(lock);
        ending = true;
      }
      itemReady.notify_all();
    }
  } crew{{}, lock, ending, itemReady};
  try {
    if (threads > 1)
      for (int t = 0; t < workers; ++t) crew.threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // Fewer threads than asked for; with none, the calling thread works each item.
  }
  const bool alone = crew.threads.empty();

  bool stopped = false;
  const auto consumeOldest = [&] {
    Slot& slot = slots[consumed % slotCount];
    {
      std::unique_lock<std::mutex> hold(lock);
      itemWorked.wait(hold, [&] { return slot.worked; });
      slot.worked = false;
    }
    ++consumed;
    if (slot.failure) {
      std::exception_ptr failure = slot.failure;
      slot.failure = nullptr;
      std::rethrow_exception(failure);
    }
    if (!stopped && !consume(slot.item)) stopped = true;
  };
  while (!stopped) {
    if (produced - consumed == slotCount) {
      consumeOldest();
      if (stopped) break;
    }
    Slot& slot = slots[produced % slotCount];
    if (!produce(slot.item)) break;
    ++produced;
    if (alone) {
      workOn(slot);
      slot.worked = true;
      continue;
    }
    {
      const std::lock_guard<std::mutex> hold(lock);
      waiting.push_back(&slot);
    }
    itemReady.notify_one();
  }
  while (consumed < produced) consumeOldest();
}

}  // namespace tessel
