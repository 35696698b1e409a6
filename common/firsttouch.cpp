// Populating pages ahead of their first use.
#include "firsttouch.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sys/mman.h>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and the pages fault as they are used
#endif

namespace tessel {

namespace {

// Pieces of 4 huge pages: small enough to spread and to stop soon after a
// refusal, large enough that taking one costs nothing next to faulting it in.
constexpr size_t PieceBytes = size_t(8) << 20;
constexpr size_t PageBytes = 4096;

}  // namespace

void FirstTouch::addPieces(const void* start, size_t bytes) {
  if (start == nullptr) return;
  // madvise takes whole pages; the arrays' mappings start on a page.
  const auto first = reinterpret_cast<uintptr_t>(start) / PageBytes * PageBytes;
  const auto end = reinterpret_cast<uintptr_t>(start) + bytes;
  for (uintptr_t at = first; at < end; at += PieceBytes)
    pieces_->push_back({reinterpret_cast<const void*>(at), std::min<size_t>(PieceBytes, end - at)});
}

void FirstTouch::start(int threads) {
  if (threads < 1 || pieces_->empty()) return;
  auto next = std::make_shared<std::atomic<size_t>>(0);
  std::shared_ptr<const std::vector<Piece>> pieces = pieces_;
  try {
    for (int t = 0; t < threads && static_cast<size_t>(t) < pieces->size(); ++t)
      threads_.emplace_back([next, pieces](std::stop_token stop) {
        for (size_t k; !stop.stop_requested() && (k = next->fetch_add(1)) < pieces->size();) {
          const Piece& piece = (*pieces)[k];
          if (::madvise(const_cast<void*>(piece.start), piece.bytes, MADV_POPULATE_WRITE) != 0) return;
        }
      });
  } catch (const std::system_error&) {
    // No more threads to be had: the pages fault in where they are used.
  }
}

FirstTouch::~FirstTouch() {
  for (std::jthread& thread : threads_) thread.request_stop();
  threads_.clear();  // joins
}

}  // namespace tessel
