// The per-bin arrays: one zero-filled mapping each, on transparent huge pages
// where the array is large, released by the caller with releaseBins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Room for count elements of elementSize bytes, every byte 0; ends the process
// with one line when it cannot be had.
void* allocateBinBytes(int32_t count, size_t elementSize);
void releaseBins(void* bins);

// From here on, memory that cannot be had for the program's own buffers (a
// line, the records) ends the process with this line and status 1.
void onAllocationFailure(std::string line);

template <class T>
T* allocateBins(int32_t count) {
  return static_cast<T*>(allocateBinBytes(count, sizeof(T)));
}
