// The per-bin arrays: one zero-filled mapping each, on transparent huge pages
// where the array is large, released by the caller with releaseBins.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for count elements of elementSize bytes, every byte 0; ends the process
// with one line when it cannot be had.
void* allocateBinBytes(int32_t count, size_t elementSize);
void releaseBins(void* bins);

template <class T>
T* allocateBins(int32_t count) {
  return static_cast<T*>(allocateBinBytes(count, sizeof(T)));
}
