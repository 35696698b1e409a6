// The fragment length estimated by strand cross-correlation of 5' ends: for
// each lag d from 50 to 500, the number of pairs of a forward 5' end at x and
// a reverse 5' end at x + d. A fragment of length f puts its two 5' ends f - 1
// apart, so the peak lag plus one is the estimate. Reads without a strand
// shift (reads placed without regard to their strand, a sample with little
// enrichment) give a flat curve whose highest lag is noise: the estimate is
// then no clear peak, and the run takes FallbackFragmentLength instead, as
// peak callers do when they cannot build their fragment model.
#pragma once

#include "reads.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tessel {

inline constexpr int32_t ShortestLag = 50;
inline constexpr int32_t LongestLag = 500;
// A typical ChIP-seq fragment, taken when the reads show none.
inline constexpr int32_t FallbackFragmentLength = 200;
// A clear peak stands this many standard deviations of the pair counts
// (Poisson: the square root of the count) above the median lag's count.
inline constexpr double ClearPeakDeviations = 5;

struct FragmentEstimate {
  int32_t length = 0;       // the peak lag plus one; 0 when no pair lies ShortestLag to LongestLag apart
  uint64_t peak = 0;        // the pairs at the peak, smoothed over 11 lags
  uint64_t background = 0;  // the median lag's, smoothed alike
  double deviations = 0;    // of the peak above the background
  // The peak lies clear of the ends of the lags and ClearPeakDeviations above
  // the background.
  bool clear = false;
};

class StrandCorrelation {
 public:
  explicit StrandCorrelation(std::string source) : source_(std::move(source)) {}

  // Reads come in position order (each input refuses them otherwise,
  // PositionOrder): then only the 5' ends of the last LongestLag positions are
  // held, tallied per position, so that time and memory grow with the reads
  // and the positions they start at, whatever pile of reads one position holds.
  void add(const PlacedRead& read);
  // The fragment length at the peak (the pair counts smoothed over 11 lags)
  // and how clear the peak is.
  FragmentEstimate estimate();

 private:
  void pairReverseEndsBelow(int64_t limit);
  void finishChromosome();

  std::string source_;
  int32_t chromosome_ = -1;
  struct Tally {
    int64_t position;
    uint64_t ends;
  };
  std::deque<Tally> forwardEnds_;              // in increasing order of position
  std::map<int64_t, uint64_t> reverseEnds_;    // waiting, by position
  std::array<uint64_t, LongestLag + 1> pairs_{};  // by lag
};

}  // namespace tessel
