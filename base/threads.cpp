// Thread count and the parallel loop over parts.
#include "threads.hpp"

#include "numbers.hpp"
#include "refusal.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tessel {

int threadsFor(const char* requested, unsigned cores) {
  if (requested == nullptr || *requested == '\0') return std::clamp(static_cast<int>(std::min(cores, 1024u)), 1, MostThreads);
  const std::optional<int> threads = WholeNumber<int, 1, MostRequestedThreads>::parse(requested);
  if (!threads)
    throw Refusal("Invalid TESSEL_THREADS " + std::string(requested) + ": a whole number from 1 to " +
                  std::to_string(MostRequestedThreads));
  return *threads;
}

int runThreads() {
  // The cores this process may run on, which taskset or a batch system can
  // make fewer than the machine's.
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = std::min(cores == 0 ? ~0u : cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
  return threadsFor(std::getenv("TESSEL_THREADS"), cores);
}

void forEachPart(int threads, int64_t parts, const std::function<void(int64_t part)>& work) {
  std::atomic<int64_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto takeParts = [&] {
    for (int64_t part; (part = next.fetch_add(1)) < parts;) {
      try {
        work(part);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
        next = parts;
      }
    }
  };
  const int helpers = static_cast<int>(std::min<int64_t>(std::max(threads, 1), parts)) - 1;
  {
    std::vector<std::jthread> helping;
    helping.reserve(static_cast<size_t>(std::max(helpers, 0)));
    try {
      for (int t = 0; t < helpers; ++t) helping.emplace_back(takeParts);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the ones there are take every part.
    }
    takeParts();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tessel
