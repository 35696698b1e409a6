// The fragment length estimated by strand cross-correlation of 5' ends: for
// each lag d from 50 to 500, the number of pairs of a forward 5' end at x and
// a reverse 5' end at x + d. A fragment of length f puts its two 5' ends f - 1
// apart, so the peak lag plus one is the estimate.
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

class StrandCorrelation {
 public:
  explicit StrandCorrelation(std::string source) : source_(std::move(source)) {}

  // Reads come in position order (refused otherwise, naming the file): then
  // only the 5' ends of the last LongestLag positions are held, tallied per
  // position, so that time and memory grow with the reads and the positions
  // they start at, whatever pile of reads one position holds.
  void add(const PlacedRead& read);
  // The fragment length at the peak (the pair counts smoothed over 11 lags);
  // refused when no pair lies 50 to 500 apart.
  int32_t estimate();

 private:
  void pairReverseEndsBelow(int64_t limit);
  void finishChromosome();

  std::string source_;
  int32_t chromosome_ = -1;
  int64_t lastStart_ = 0;
  std::vector<bool> finished_;                   // chromosomes already passed
  struct Tally {
    int64_t position;
    uint64_t ends;
  };
  std::deque<Tally> forwardEnds_;              // in increasing order of position
  std::map<int64_t, uint64_t> reverseEnds_;    // waiting, by position
  std::array<uint64_t, LongestLag + 1> pairs_{};  // by lag
};

}  // namespace tessel
