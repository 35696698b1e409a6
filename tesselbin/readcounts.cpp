// Counting reads into bins.
#include "readcounts.hpp"

#include <algorithm>

namespace tessel {

// Keeps one vector of counters per listed chromosome, empty until the first read there makes
// select() allocate it. A cursor (current_, length_, bins_) lets add() skip that step while reads
// stay on one chromosome. absorb() and take() can change which buffers the vectors own, so they
// reset the cursor and the next add() selects afresh. The chromosome list and the exclusions are
// held by reference and must outlive the object.
ReadCounts::ReadCounts(const ChromosomeList& chromosomes, int32_t binSize, int32_t fragmentLength,
                       const Exclusions& exclusions)
    : chromosomes_(chromosomes), exclusions_(exclusions), binSize_(static_cast<uint64_t>(binSize)),
      fragmentLength_(fragmentLength),
      counts_(chromosomes.all().size()) {}

void ReadCounts::select(int32_t chromosome) {
  const Chromosome& listed = chromosomes_.all()[static_cast<size_t>(chromosome)];
  std::vector<uint32_t>& counts = counts_[static_cast<size_t>(chromosome)];
  // Counters already there are kept, so a second file's reads add to the first's.
  if (counts.empty()) counts.assign(static_cast<size_t>(listed.bins), 0);
  current_ = chromosome;
  length_ = listed.length;
  bins_ = counts.data();
}

void ReadCounts::absorb(ReadCounts&& other) {
  for (size_t chromosome = 0; chromosome < counts_.size(); ++chromosome) {
    std::vector<uint32_t>& mine = counts_[chromosome];
    std::vector<uint32_t>& theirs = other.counts_[chromosome];
    if (theirs.empty()) continue;
    if (mine.empty()) {
      mine.swap(theirs);
    } else {
      // Summed in 64 bits: in 32 bits, 4294967295 + 1 would wrap to 0 instead of staying at the
      // top.
      for (size_t bin = 0; bin < mine.size(); ++bin)
        mine[bin] = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{mine[bin]} + theirs[bin], UINT32_MAX));
    }
  }
  // Its cursor may point into counters it no longer holds.
  current_ = other.current_ = -1;
  bins_ = other.bins_ = nullptr;
}

void ReadCounts::take(int32_t chromosome, std::vector<uint32_t>&& counts) {
  counts_[static_cast<size_t>(chromosome)] = std::move(counts);
  current_ = -1;
  bins_ = nullptr;
}

}  // namespace tessel
