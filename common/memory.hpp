// The per-bin arrays: one allocation each, released by the caller with releaseBins.
#pragma once

#include <cstddef>
#include <cstdint>

// Uninitialised room for count elements of elementSize bytes; ends the process
// with one line when it cannot be had.
void* allocateBinBytes(int32_t count, size_t elementSize, bool zeroed);
void releaseBins(void* bins);

template <class T>
T* allocateBins(int32_t count, bool zeroed = false) {
  return static_cast<T*>(allocateBinBytes(count, sizeof(T), zeroed));
}
