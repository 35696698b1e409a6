// Counting reads into bins.
#include "readcounts.hpp"

#include <algorithm>

namespace tessel {

// Turns placed reads into per-bin counts: add finds the counted position, then divides it by the
// bin size. With a fragment length of 200, a forward read starting at 100 counts at 200 and a
// reverse read ending at 300 counts at 199. Clamping keeps the index from going negative or past
// the chromosome's last position.
int64_t countedPosition(const PlacedRead& read, int32_t fragmentLength, int64_t chromosomeLength) {
  const int64_t half = fragmentLength / 2;
  int64_t position;
  if (read.fragment) {
    position = read.start + (read.end - read.start) / 2;
  } else if (read.reverse) {
    position = read.end - 1 - half;
  } else {
    position = read.start + half;
  }
  return std::clamp<int64_t>(position, 0, chromosomeLength - 1);
}

// The list is held by reference and must outlive the counters, which are sized to it once.
ReadCounts::ReadCounts(const ChromosomeList& chromosomes, int32_t binSize, int32_t fragmentLength)
    : chromosomes_(chromosomes), binSize_(binSize), fragmentLength_(fragmentLength),
      counts_(chromosomes.all().size()) {}

void ReadCounts::add(const PlacedRead& read) {
  const Chromosome& chromosome = chromosomes_.all()[static_cast<size_t>(read.chromosome)];
  std::vector<uint32_t>& counts = counts_[static_cast<size_t>(read.chromosome)];
  if (counts.empty()) counts.assign(static_cast<size_t>(chromosome.bins), 0);
  const int64_t position = countedPosition(read, fragmentLength_, chromosome.length);
  uint32_t& bin = counts[static_cast<size_t>(position / binSize_)];
  if (bin != UINT32_MAX) ++bin;  // held at the top; refused when written as beyond 32 bits
}

}  // namespace tessel
