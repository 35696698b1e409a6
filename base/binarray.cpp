// Allocation of the per-bin arrays. Anonymous mappings come zero-filled from
// the kernel, so no array is written twice; huge pages cut the page faults of
// a chromosome-sized array by a factor of 512.
#include "binarray.hpp"

#include "console.hpp"
#include "memorylimit.hpp"
#include "refusal.hpp"

#include <cstdlib>
#include <sys/mman.h>

namespace tessel {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
// Below this, an array comes from the heap: a mapping and its unmapping a
// chromosome cost more than the array itself where a batch runs hundreds of
// thousands of scaffolds of a few bins each.
constexpr size_t SmallArray = size_t(64) << 10;

// The bytes of every per-bin array alive, which together must fit into what
// the process can ever have: mapping more succeeds and is then killed by the
// kernel once the run writes it.
uint64_t liveBinBytes = 0;

}  // namespace

BinMapping::BinMapping(int32_t count, size_t elementSize) {
  const size_t bytes = (count > 0 ? static_cast<size_t>(count) : 1) * elementSize;
  const Refusal noRoom("Unable to allocate memory for " + formatNumber(int64_t{count}) + " bins");
  if (liveBinBytes + bytes > reachableMemory()) throw noRoom;
  if (bytes < SmallArray) {
    bins_ = std::calloc(1, bytes);  // zero-filled, as a mapping is; length_ 0 marks it
    if (bins_ == nullptr) throw noRoom;
    start_ = bins_;
    bytes_ = bytes;
    liveBinBytes += bytes;
    return;
  }
  const bool huge = bytes >= HugePage;
  const size_t length = huge ? bytes + HugePage : bytes;  // room to align the start
  void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw noRoom;
  char* bins = static_cast<char*>(start);
  if (huge) {
    bins += (HugePage - reinterpret_cast<uintptr_t>(bins) % HugePage) % HugePage;
    ::madvise(bins, bytes, MADV_HUGEPAGE);  // advice only: without it the array still works
  }
  start_ = start;
  length_ = length;
  bins_ = bins;
  bytes_ = bytes;
  liveBinBytes += bytes;
}

BinMapping::~BinMapping() {
  if (start_ == nullptr) return;
  if (length_ == 0) {
    std::free(start_);
  } else {
    ::munmap(start_, length_);
  }
  liveBinBytes -= bytes_;
}

}  // namespace tessel
