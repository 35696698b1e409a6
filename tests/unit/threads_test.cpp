// The thread count of a run and the parallel loop over parts.
#include "refusal.hpp"
#include "threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tessel;

TEST(Threads, TakesTheRequestOrTheCoresUpToEight) {
  struct Case {
    const char* requested;
    unsigned cores;
    std::optional<int> threads;  // none: refused
  };
  // With no request the core count is held between 1 and 8, so 15 cores give 8 and 0 give 1. A
  // valid request overrides the cores: "8" on 2 cores gives 8.
  const Case cases[] = {
      {nullptr, 15, 8}, {nullptr, 2, 2}, {nullptr, 1, 1}, {nullptr, 0, 1},
      {"1", 15, 1},     {"8", 2, 8},     {"64", 2, 64}, {"12", 15, 12},
      {"0", 15, {}},    {"65", 15, {}},  {"", 15, 8},   {"-2", 15, {}},
      {"4x", 15, {}},   {" 4", 15, {}},  {"100", 15, {}},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the unset case gets its own label.
    const std::string shown = c.requested == nullptr ? "(not set)" : c.requested;
    if (c.threads) {
      EXPECT_EQ(threadsFor(c.requested, c.cores), *c.threads) << shown;
      continue;
    }
    try {
      threadsFor(c.requested, c.cores);
      ADD_FAILURE() << "accepted " << shown;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.what(), "Invalid TESSEL_THREADS " + shown + ": a whole number from 1 to 64\n");
    }
  }
}

TEST(Threads, EveryPartOnceAndTheFirstFailureAfterAll) {
  for (int threads : {1, 3, 8}) {
    // Parts may run on different threads at once, so each counter is atomic; a plain int would be
    // a data race.
    std::vector<std::atomic<int>> calls(100);
    forEachPart(threads, 100, [&](int64_t part) { ++calls[static_cast<size_t>(part)]; });
    for (const std::atomic<int>& n : calls) EXPECT_EQ(n, 1) << threads << " threads";
    EXPECT_THROW(forEachPart(threads, 100,
                             [&](int64_t part) {
                               // An exception from one part has to reach the caller with its type
                               // intact, at each thread count.
                               if (part == 40) throw std::runtime_error("part 40");
                             }),
                 std::runtime_error);
  }
}
