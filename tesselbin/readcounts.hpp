// Per-bin read counters of each binned chromosome: one count per kept read, in
// the bin of its fragment's centre. Memory grows with the bins, not the reads.
#pragma once

#include "chromosomes.hpp"
#include "exclusions.hpp"
#include "reads.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// The position a read counts at: start + f/2 for a forward read, end - 1 - f/2
// for a reverse one (integer halving), the centre of a fragment; clamped to
// the chromosome.
inline int64_t countedPosition(const PlacedRead& read, int32_t fragmentLength, int64_t chromosomeLength) {
  const int64_t half = fragmentLength / 2;
  int64_t position;
  if (read.fragment) {
    position = read.start + (read.end - read.start) / 2;
  } else if (read.reverse) {
    position = read.end - 1 - half;
  } else {
    position = read.start + half;
  }
  return position < 0 ? 0 : position >= chromosomeLength ? chromosomeLength - 1 : position;
}

class ReadCounts {
 public:
  ReadCounts(const ChromosomeList& chromosomes, int32_t binSize, int32_t fragmentLength,
             const Exclusions& exclusions);

  // Counts the read in its bin; false when its position is excluded.
  bool add(const PlacedRead& read) {
    if (read.chromosome != current_) select(read.chromosome);
    const int64_t position = countedPosition(read, fragmentLength_, length_);
    if (exclusions_.contains(read.chromosome, position)) return false;
    uint32_t& bin = bins_[static_cast<uint64_t>(position) / binSize_];
    if (bin != UINT32_MAX) ++bin;  // held at the top; refused when written as beyond 32 bits
    return true;
  }
  // The counters of a chromosome; empty when no read lies on it.
  const std::vector<uint32_t>& of(int32_t chromosome) const { return counts_[static_cast<size_t>(chromosome)]; }
  // Counters of no reads yet, for the same chromosomes, bins, fragment length
  // and exclusions.
  ReadCounts sameBins() const { return ReadCounts(chromosomes_, static_cast<int32_t>(binSize_), fragmentLength_, exclusions_); }
  // Adds the counts of other reads of the same chromosomes and bins, each
  // counter held at the top as add() holds it: the counts of one pass over
  // all of them. Takes the other's counters where this has none.
  void absorb(ReadCounts&& other);
  // Takes a chromosome's counters whole, counted elsewhere (a coverage track):
  // one a bin, in place of any it had.
  void take(int32_t chromosome, std::vector<uint32_t>&& counts);

 private:
  // Makes the chromosome the current one, its counters allocated.
  void select(int32_t chromosome);

  const ChromosomeList& chromosomes_;
  const Exclusions& exclusions_;
  uint64_t binSize_;
  int32_t fragmentLength_;
  std::vector<std::vector<uint32_t>> counts_;  // allocated on a chromosome's first read
  // The chromosome of the last read: reads come in runs on one chromosome.
  int32_t current_ = -1;
  int64_t length_ = 0;
  uint32_t* bins_ = nullptr;
};

}  // namespace tessel
