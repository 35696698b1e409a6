// Allocation of the per-bin arrays. Anonymous mappings come zero-filled from
// the kernel, so no array is written twice; huge pages cut the page faults of
// a chromosome-sized array by a factor of 512.
#include "memory.hpp"

#include "console.hpp"

#include <new>
#include <string>
#include <sys/mman.h>

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// The live mappings: a run holds at most a handful of per-bin arrays at once.
struct Mapping {
  void* start = nullptr;
  size_t length = 0;
  void* bins = nullptr;
};
Mapping mappings[16];

}  // namespace

void* allocateBinBytes(int32_t count, size_t elementSize) {
  const size_t bytes = (count > 0 ? static_cast<size_t>(count) : 1) * elementSize;
  const bool huge = bytes >= HugePage;
  const size_t length = huge ? bytes + HugePage : bytes;  // room to align the start
  Mapping* slot = nullptr;
  for (Mapping& m : mappings)
    if (m.bins == nullptr) {
      slot = &m;
      break;
    }
  void* start = slot ? ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
  if (start == MAP_FAILED)
    fail("Unable to allocate memory for " + formatNumber(int64_t{count}) + " bins", ExitRefused);
  char* bins = static_cast<char*>(start);
  if (huge) {
    bins += (HugePage - reinterpret_cast<uintptr_t>(bins) % HugePage) % HugePage;
    ::madvise(bins, bytes, MADV_HUGEPAGE);  // advice only: without it the array still works
  }
  *slot = {start, length, bins};
  return bins;
}

namespace {

std::string allocationFailureLine = "Unable to allocate memory";

[[noreturn]] void allocationFailed() { fail(allocationFailureLine, ExitRefused); }

}  // namespace

void onAllocationFailure(std::string line) {
  allocationFailureLine = std::move(line);
  std::set_new_handler(allocationFailed);
}

void releaseBins(void* bins) {
  if (bins == nullptr) return;
  for (Mapping& m : mappings)
    if (m.bins == bins) {
      ::munmap(m.start, m.length);
      m = {};
      return;
    }
}
