// Signal and enrichment tracks.
#include "signaltracks.hpp"

#include "bigwigfile.hpp"
#include "console.hpp"
#include "refusal.hpp"

#include <cmath>
#include <limits>

namespace tessel {

namespace {

// Every bin of the chosen chromosomes with the value valueOf(chromosome, bin).
template <class ValueOf>
void writeTrack(BigWigFile& file, const ChromosomeList& chromosomes, int32_t binSize, ValueOf&& valueOf) {
  // Two numberings run side by side: valueOf gets the chromosome's index in the whole list, while
  // addBins gets k, its place among the chosen ones. trackFile lists the file's chromosomes from
  // the same chosenIndices(), so k means the same chromosome there.
  const std::vector<int32_t> chosen = chromosomes.chosenIndices();
  std::vector<float> values;
  for (uint32_t k = 0; k < chosen.size(); ++k) {
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(chosen[k])];
    // One buffer serves every chromosome; the loop below overwrites each bin, so nothing of the
    // previous chromosome remains.
    values.resize(static_cast<size_t>(chromosome.bins));
    for (size_t bin = 0; bin < values.size(); ++bin) values[bin] = valueOf(chosen[k], bin);
    file.addBins(k, static_cast<uint32_t>(binSize), values);
  }
  file.finish();
}

// A chromosome with an empty count vector reads as 0 in every bin instead of being indexed out of
// range.
uint32_t countIn(const std::vector<uint32_t>& counts, size_t bin) { return counts.empty() ? 0 : counts[bin]; }

}  // namespace

std::unique_ptr<BigWigFile> trackFile(const std::string& name, const ChromosomeList& chromosomes, int32_t binSize,
                                      int threads) {
  std::vector<BigWigChromosome> listed;
  for (const int32_t index : chromosomes.chosenIndices()) {
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(index)];
    // Tested before the cast to uint32_t below, which would otherwise wrap silently; a length of
    // exactly 4294967295 still passes.
    if (chromosome.length > std::numeric_limits<uint32_t>::max())
      throw Refusal::about(name, "cannot hold chromosome " + shown(chromosome.name) +
                                     ", longer than bigWig's 4294967295 positions");
    listed.push_back({chromosome.name, static_cast<uint32_t>(chromosome.length)});
  }
  return std::make_unique<BigWigFile>(name, listed, static_cast<uint32_t>(binSize), threads);
}

void writeSignalBigWig(BigWigFile& file, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                       int64_t keptReads, int32_t binSize) {
  // With 20000000 kept reads the factor is 0.05, so a bin of 40 reads gets 2. With none kept it is
  // 0, which avoids a division by zero.
  const double perRead = keptReads > 0 ? 1e6 / static_cast<double>(keptReads) : 0.0;
  writeTrack(file, chromosomes, binSize, [&](int32_t chromosome, size_t bin) {
    return static_cast<float>(countIn(treatment.of(chromosome), bin) * perRead);
  });
}

void writeEnrichmentBigWig(BigWigFile& file, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                           const ReadCounts& control, double scale, int32_t binSize) {
  writeTrack(file, chromosomes, binSize, [&](int32_t chromosome, size_t bin) {
    const double t = countIn(treatment.of(chromosome), bin), c = countIn(control.of(chromosome), bin);
    // With t = 7, c = 6 and scale 0.5 this is log2(8 / 4) = 1; a bin empty in both gives log2(1) =
    // 0. The scale applies to the control's count only, not to its pseudocount.
    return static_cast<float>(std::log2((t + 1) / (c * scale + 1)));
  });
}

}  // namespace tessel
