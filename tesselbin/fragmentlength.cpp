// Strand cross-correlation over sorted reads, in bounded memory.
#include "fragmentlength.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <algorithm>

namespace tessel {

namespace {
// Counts pairs of forward and reverse 5' ends by their distance while sorted reads stream through,
// then picks the distance with the highest smoothed count. Each added read first settles the
// waiting reverse ends that no later read can affect, then joins the waiting ends itself. A change
// of chromosome, or the final estimate, settles everything left, so no pair spans two chromosomes.
// The pair counts run on over all chromosomes.
constexpr int32_t SmoothingHalfWidth = 5;
}

void StrandCorrelation::pairReverseEndsBelow(int64_t limit) {
  // A reverse 5' end r pairs with the forward ends from r - LongestLag to
  // r - ShortestLag; once the reads have passed r - ShortestLag, all of those
  // have been seen.
  while (!reverseEnds_.empty() && reverseEnds_.begin()->first - ShortestLag < limit) {
    const auto [r, reverse] = *reverseEnds_.begin();
    reverseEnds_.erase(reverseEnds_.begin());
    // The binary search relies on forwardEnds_ being in increasing order of position.
    auto it = std::lower_bound(forwardEnds_.begin(), forwardEnds_.end(), r - LongestLag,
                               [](const Tally& tally, int64_t position) { return tally.position < position; });
    // Tallies multiply: 3 reverse ends at one position and 2 forward ends at another add 6 pairs
    // to their lag.
    for (; it != forwardEnds_.end() && it->position <= r - ShortestLag; ++it)
      pairs_[static_cast<size_t>(r - it->position)] += reverse * it->ends;
  }
  // Reverse ends still to come lie at limit or beyond and reach back at most LongestLag, so with
  // limit 1000 the forward ends below 500 can go.
  const int64_t oldestNeeded = (reverseEnds_.empty() ? limit : std::min(limit, reverseEnds_.begin()->first)) - LongestLag;
  while (!forwardEnds_.empty() && forwardEnds_.front().position < oldestNeeded) forwardEnds_.pop_front();
}

void StrandCorrelation::finishChromosome() {
  // A limit beyond any genome position settles every waiting reverse end.
  pairReverseEndsBelow(INT64_MAX / 2);
  forwardEnds_.clear();
  if (chromosome_ >= 0) {
    if (finished_.size() <= static_cast<size_t>(chromosome_)) finished_.resize(static_cast<size_t>(chromosome_) + 1);
    finished_[static_cast<size_t>(chromosome_)] = true;
  }
}

void StrandCorrelation::add(const PlacedRead& read) {
  if (read.chromosome != chromosome_) {
    finishChromosome();
    // Must follow finishChromosome, which marks the chromosome just left. The vector reaches only
    // to the highest index passed so far, hence the size check first.
    if (static_cast<size_t>(read.chromosome) < finished_.size() && finished_[static_cast<size_t>(read.chromosome)]) {
      throw Refusal::about(source_, "--fragment-length auto needs reads sorted by position (a chromosome comes back)");
    }
    chromosome_ = read.chromosome;
    lastStart_ = 0;
  }
  if (read.start < lastStart_) {
    throw Refusal::about(source_, "--fragment-length auto needs reads sorted by position (a read at " +
                        std::to_string(read.start) + " after one at " + std::to_string(lastStart_) + ")");
  }
  lastStart_ = read.start;
  pairReverseEndsBelow(read.start);
  if (read.reverse) {
    ++reverseEnds_[read.fivePrimeEnd()];
  } else if (!forwardEnds_.empty() && forwardEnds_.back().position == read.fivePrimeEnd()) {
    ++forwardEnds_.back().ends;
  } else {
    forwardEnds_.push_back({read.fivePrimeEnd(), 1});
  }
}

int32_t StrandCorrelation::estimate() {
  finishChromosome();
  uint64_t best = 0;
  int32_t bestLag = 0;
  for (int32_t lag = ShortestLag; lag <= LongestLag; ++lag) {
    uint64_t smoothed = 0;
    // The window is cut at both ends of the range: lag 200 sums lags 195 to 205, but lag 50 only
    // 50 to 55.
    for (int32_t d = std::max(ShortestLag, lag - SmoothingHalfWidth);
         d <= std::min(LongestLag, lag + SmoothingHalfWidth); ++d) {
      smoothed += pairs_[static_cast<size_t>(d)];
    }
    // Strictly greater, so that the shortest of equal peaks wins.
    if (smoothed > best) {
      best = smoothed;
      bestLag = lag;
    }
  }
  if (best == 0) {
    throw Refusal::about(source_, "too few reads to estimate the fragment length (no forward and reverse 5' ends 50 to 500 apart)");
  }
  return bestLag + 1;
}

}  // namespace tessel
