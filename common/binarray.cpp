// Allocation of the per-bin arrays. Anonymous mappings come zero-filled from
// the kernel, so no array is written twice; huge pages cut the page faults of
// a chromosome-sized array by a factor of 512.
#include "binarray.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <sys/mman.h>

namespace tessel {

namespace {

constexpr size_t HugePage = size_t(2) << 20;

}  // namespace

BinMapping::BinMapping(int32_t count, size_t elementSize) {
  const size_t bytes = (count > 0 ? static_cast<size_t>(count) : 1) * elementSize;
  const bool huge = bytes >= HugePage;
  const size_t length = huge ? bytes + HugePage : bytes;  // room to align the start
  void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw Refusal("Unable to allocate memory for " + formatNumber(int64_t{count}) + " bins");
  char* bins = static_cast<char*>(start);
  if (huge) {
    bins += (HugePage - reinterpret_cast<uintptr_t>(bins) % HugePage) % HugePage;
    ::madvise(bins, bytes, MADV_HUGEPAGE);  // advice only: without it the array still works
  }
  start_ = start;
  length_ = length;
  bins_ = bins;
}

BinMapping::~BinMapping() {
  if (start_ != nullptr) ::munmap(start_, length_);
}

}  // namespace tessel
