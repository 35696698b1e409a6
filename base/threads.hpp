// The number of threads a run works with, and the work it hands to them.
#pragma once

#include <cstdint>
#include <functional>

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

}  // namespace tessel
