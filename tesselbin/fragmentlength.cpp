// Strand cross-correlation over sorted reads, in bounded memory.
#include "fragmentlength.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <algorithm>
#include <cmath>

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
  pairReverseEndsBelow(INT64_MAX / 2);
  forwardEnds_.clear();
}

void StrandCorrelation::add(const PlacedRead& read) {
  if (read.chromosome != chromosome_) {
    finishChromosome();
    chromosome_ = read.chromosome;
  }
  pairReverseEndsBelow(read.start);
  if (read.reverse) {
    ++reverseEnds_[read.fivePrimeEnd()];
  } else if (!forwardEnds_.empty() && forwardEnds_.back().position == read.fivePrimeEnd()) {
    ++forwardEnds_.back().ends;
  } else {
    forwardEnds_.push_back({read.fivePrimeEnd(), 1});
  }
}

FragmentEstimate StrandCorrelation::estimate() {
  finishChromosome();
  std::vector<uint64_t> smoothed;
  for (int32_t lag = ShortestLag; lag <= LongestLag; ++lag) {
    uint64_t sum = 0;
    for (int32_t d = std::max(ShortestLag, lag - SmoothingHalfWidth); d <= std::min(LongestLag, lag + SmoothingHalfWidth); ++d)
      sum += pairs_[static_cast<size_t>(d)];
    smoothed.push_back(sum);
  }
  FragmentEstimate found;
  int32_t bestLag = 0;
  for (size_t k = 0; k < smoothed.size(); ++k)
    if (smoothed[k] > found.peak) {
      found.peak = smoothed[k];
      bestLag = ShortestLag + static_cast<int32_t>(k);
    }
  if (found.peak == 0) return found;
  found.length = bestLag + 1;
  std::vector<uint64_t> sorted = smoothed;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  found.background = sorted[sorted.size() / 2];
  const double background = static_cast<double>(found.background);
  found.deviations = (static_cast<double>(found.peak) - background) / std::sqrt(std::max(background, 1.0));
  // At an end of the lags the counts only fall away from it (or rise past
  // it): no peak.
  const bool inside = bestLag >= ShortestLag + SmoothingHalfWidth && bestLag <= LongestLag - SmoothingHalfWidth;
  found.clear = inside && found.deviations >= ClearPeakDeviations;
  return found;
}

}  // namespace tessel
