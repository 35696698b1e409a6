// First touch of the per-bin arrays on threads of their own: the kernel zeroes
// each page when it is first written, and a chromosome-sized array has many,
// so they are faulted in side by side while the run goes on with other work.
#pragma once

#include "binarray.hpp"

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace tessel {

class FirstTouch {
 public:
  FirstTouch() = default;
  // Faults in every page of the arrays on threads - 1 threads, piece by piece;
  // with one thread it does nothing, and each page is zeroed where it is
  // first used. The contents stay as they are: the pages are populated, not
  // written, so other threads may use the arrays meanwhile.
  template <class... Arrays>
  explicit FirstTouch(int threads, const Arrays&... arrays) {
    (addPieces(arrays.data(), sizeof(*arrays.data()) * static_cast<size_t>(arrays.size())), ...);
    start(threads - 1);
  }
  FirstTouch(const FirstTouch&) = delete;
  FirstTouch& operator=(const FirstTouch&) = delete;
  // Stops after the pieces being faulted in and waits for the threads.
  ~FirstTouch();

 private:
  struct Piece {
    const void* start;
    size_t bytes;
  };
  void addPieces(const void* start, size_t bytes);
  void start(int threads);

  std::shared_ptr<std::vector<Piece>> pieces_ = std::make_shared<std::vector<Piece>>();
  std::vector<std::jthread> threads_;
};

}  // namespace tessel
