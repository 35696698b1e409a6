// Allocation of the per-bin arrays.
#include "memory.hpp"

#include "console.hpp"

#include <cstdlib>
#include <string>

void* allocateBinBytes(int32_t count, size_t elementSize, bool zeroed) {
  size_t elements = count > 0 ? static_cast<size_t>(count) : 1;
  void* bins = zeroed ? std::calloc(elements, elementSize) : std::malloc(elements * elementSize);
  if (bins == nullptr)
    fail("Unable to allocate memory for " + formatNumber(int64_t{count}) + " bins", ExitRefused);
  return bins;
}

void releaseBins(void* bins) { std::free(bins); }
