// Counting reads into bins.
#include "readcounts.hpp"


namespace tessel {

// Sets up one counter vector per listed chromosome, left empty until select() first reaches it;
// select() then caches that chromosome's length and counters, so add() handles a run of reads
// without looking them up again.
ReadCounts::ReadCounts(const ChromosomeList& chromosomes, int32_t binSize, int32_t fragmentLength,
                       const Exclusions& exclusions)
    : chromosomes_(chromosomes), exclusions_(exclusions), binSize_(static_cast<uint64_t>(binSize)),
      fragmentLength_(fragmentLength),
      counts_(chromosomes.all().size()) {}

void ReadCounts::select(int32_t chromosome) {
  const Chromosome& listed = chromosomes_.all()[static_cast<size_t>(chromosome)];
  std::vector<uint32_t>& counts = counts_[static_cast<size_t>(chromosome)];
  // Only an empty vector is filled, so coming back to a chromosome keeps its counts.
  if (counts.empty()) counts.assign(static_cast<size_t>(listed.bins), 0);
  current_ = chromosome;
  length_ = listed.length;
  bins_ = counts.data();
}

}  // namespace tessel
