// The per-bin arrays: one zero-filled mapping each, on transparent huge pages
// where the array is large, owned by the array and released with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tessel {

// The mapping behind one array, move-only.
class BinMapping {
 public:
  BinMapping() = default;
  // Room for count elements of elementSize bytes, every byte 0; throws the
  // Refusal "Unable to allocate memory for <count> bins" when it cannot be had,
  // or when it and the per-bin arrays alive would not fit into the memory the
  // process can ever have (reachableMemory).
  BinMapping(int32_t count, size_t elementSize);
  BinMapping(BinMapping&& other) noexcept { swap(other); }
  BinMapping& operator=(BinMapping&& other) noexcept {
    BinMapping gone(std::move(other));
    swap(gone);
    return *this;
  }
  BinMapping(const BinMapping&) = delete;
  BinMapping& operator=(const BinMapping&) = delete;
  ~BinMapping();

  void* bytes() const { return bins_; }

 private:
  void swap(BinMapping& other) noexcept {
    std::swap(start_, other.start_);
    std::swap(length_, other.length_);
    std::swap(bins_, other.bins_);
    std::swap(bytes_, other.bytes_);
  }
  void* start_ = nullptr;
  size_t length_ = 0;
  void* bins_ = nullptr;
  size_t bytes_ = 0;  // of the elements, without the room to align them
};

// count elements of T, every one zero, for the bins 0 .. count - 1.
template <class T>
class BinArray {
 public:
  BinArray() = default;
  explicit BinArray(int32_t count) : mapping_(count, sizeof(T)), count_(count) {}

  int32_t size() const { return count_; }
  bool empty() const { return mapping_.bytes() == nullptr; }
  T* data() { return static_cast<T*>(mapping_.bytes()); }
  const T* data() const { return static_cast<const T*>(mapping_.bytes()); }
  T& operator[](int32_t bin) { return data()[bin]; }
  const T& operator[](int32_t bin) const { return data()[bin]; }

 private:
  BinMapping mapping_;
  int32_t count_ = 0;
};

// The arrays a run keeps per bin, each named as the run knows it.
using StateArray = BinArray<int32_t>;                  // the drawn state, 0 or 1
using ForegroundProbabilityArray = BinArray<double>;  // the probability of state 1
using BinValueArray = BinArray<int32_t>;               // the value, truncated toward zero

}  // namespace tessel
