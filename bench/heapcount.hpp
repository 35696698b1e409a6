// The heap of a benchmark process, counted by its own allocation functions
// (heapcount.cpp replaces operator new and delete): the bytes in use, and the
// highest mark since the last reset.
#pragma once

#include <cstddef>

size_t heapBytes();
size_t heapPeak();
void resetHeapPeak();
