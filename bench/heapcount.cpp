// The replaced allocation functions that count the heap.
#include "heapcount.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> inUse{0}, peak{0};

void noteAllocation(void* p) {
  if (p == nullptr) return;
  const size_t now = inUse += malloc_usable_size(p);
  size_t highest = peak.load();
  while (now > highest && !peak.compare_exchange_weak(highest, now)) {
  }
}

void noteRelease(void* p) {
  if (p != nullptr) inUse -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

size_t heapBytes() { return inUse.load(); }
size_t heapPeak() { return peak.load(); }
void resetHeapPeak() { peak = inUse.load(); }

// Every form that the standard library pairs with another, so that no block
// is taken by one allocator and given back to the other.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  noteAllocation(p);
  return p;
}
void* operator new(size_t bytes) {
  void* p = operator new(bytes, std::nothrow);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return operator new(bytes, std::nothrow); }
void operator delete(void* p) noexcept { noteRelease(p); }
void operator delete[](void* p) noexcept { noteRelease(p); }
void operator delete(void* p, size_t) noexcept { noteRelease(p); }
void operator delete[](void* p, size_t) noexcept { noteRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { noteRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { noteRelease(p); }
