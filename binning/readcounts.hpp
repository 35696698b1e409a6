// Per-bin read counters of each binned chromosome: one count per kept read, in
// the bin of its fragment's centre. Memory grows with the bins, not the reads.
#pragma once

#include "chromosomes.hpp"
#include "reads.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// The position a read counts at: start + f/2 for a forward read, end - 1 - f/2
// for a reverse one (integer halving), the centre of a fragment; clamped to
// the chromosome.
int64_t countedPosition(const PlacedRead& read, int32_t fragmentLength, int64_t chromosomeLength);

class ReadCounts {
 public:
  ReadCounts(const ChromosomeList& chromosomes, int32_t binSize, int32_t fragmentLength);

  void add(const PlacedRead& read);
  // The counters of a chromosome; empty when no read lies on it.
  const std::vector<uint32_t>& of(int32_t chromosome) const { return counts_[static_cast<size_t>(chromosome)]; }

 private:
  const ChromosomeList& chromosomes_;
  int32_t binSize_;
  int32_t fragmentLength_;
  std::vector<std::vector<uint32_t>> counts_;  // allocated on a chromosome's first read
};

}  // namespace tessel
