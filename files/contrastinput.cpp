// Reading the replicates' folders of the model of conditions with replicates.
#include "contrastinput.hpp"

#include "console.hpp"
#include "domaininput.hpp"
#include "domainparameters.hpp"
#include "refusal.hpp"

namespace tessel {

namespace {

// The level's floor, of its source's mean a bin: an empty window of the
// control does not make a level of 0.
constexpr double LevelFloorShare = 0.1;

// Refuses a replicate's folder whose bins do not line up with the first folder's, since the counts
// of all replicates are later indexed by the same chromosome and bin. Bin size is compared first,
// then the chosen chromosomes.
void requireSameGenome(const BinFolder& first, const BinFolder& other) {
  if (other.binSize != first.binSize)
    throw Refusal::about(other.file(SummaryFileName), "its bin size " + std::to_string(other.binSize) +
                                                          " is not the bin size " + std::to_string(first.binSize) +
                                                          " of " + shown(first.folder));
  // Each index is valid only in its own folder's list, so the two lists may differ in chromosomes
  // that are not chosen and still agree here.
  const std::vector<int32_t> mine = first.chromosomes.chosenIndices(), theirs = other.chromosomes.chosenIndices();
  // The sizes must agree before the loop, which indexes theirs by positions of mine. The
  // comparison goes position by position, so the same chromosomes in another order are refused
  // too.
  bool same = mine.size() == theirs.size();
  for (size_t k = 0; same && k < mine.size(); ++k) {
    const Chromosome& a = first.chromosomes.all()[static_cast<size_t>(mine[k])];
    const Chromosome& b = other.chromosomes.all()[static_cast<size_t>(theirs[k])];
    same = a.name == b.name && a.length == b.length;
  }
  if (!same)
    throw Refusal::about(other.file(SizesFileName),
                         "does not list the chromosomes and lengths of " + shown(first.file(SizesFileName)));
}

}  // namespace

// Works in two passes: first it opens every folder and checks it against the first, then it reads
// the counts, replicate by replicate. A mismatch between folders is thus refused before any
// chromosome is read. At least one replicate is needed, as the first folder gives the bin size and
// the chromosomes.
ContrastInput readContrastInput(const std::vector<DesignReplicate>& replicates, int threads) {
  ContrastInput input;
  std::vector<BinFolder> folders;
  for (const DesignReplicate& replicate : replicates) {
    folders.push_back(readBinFolder(replicate.folder));
    // Comparing with the first folder alone is enough: folders that equal it equal each other.
    if (folders.size() > 1) requireSameGenome(folders.front(), folders.back());
  }
  input.binSize = folders.front().binSize;
  for (const int32_t index : folders.front().chromosomes.chosenIndices())
    input.chromosomes.push_back(folders.front().chromosomes.all()[static_cast<size_t>(index)]);
  const size_t n = replicates.size();
  // Every chromosome gets its slots for all n replicates up front, because the loop below goes by
  // replicate and fills slot r of each chromosome in turn.
  input.bins.resize(input.chromosomes.size());
  for (size_t c = 0; c < input.chromosomes.size(); ++c) {
    input.bins[c].chromosome = input.chromosomes[c].name;
    input.bins[c].bins = input.chromosomes[c].bins;
    input.bins[c].counts.resize(n);
    input.bins[c].level.resize(n);
    input.bins[c].missing.resize(n);
  }
  for (size_t r = 0; r < n; ++r) {
    const BinFolder& folder = folders[r];
    // The reads kept are required of every replicate, even one that the design scales by spike-ins
    // or a factor.
    const std::optional<int64_t> kept = keptReadsOf(folder, "treatment");
    if (!kept || *kept <= 0)
      throw Refusal::about(folder.file(SummaryFileName), "gives no reads kept of the treatment (its depth)");
    input.keptReads.push_back(*kept);
    // Only the first chromosome is asked whether there are control counts. If it has them and
    // another lacks them, meanOfSource refuses the folder instead of mixing the two kinds of
    // level.
    const bool control = !input.chromosomes.empty() && hasControlCounts(folder, input.chromosomes.front());
    input.controlLevel.push_back(control);
    const ExcludedBins excluded(folder);
    DomainParameters parameters;
    parameters.binSize = folder.binSize;
    parameters.source = control ? LevelSource::Control : LevelSource::Treatment;
    const double mean = meanOfSource(folder, excluded, parameters.source, threads);
    // Written as a negated comparison so that NaN is refused as well. The mean divides every level
    // below, so it must be above 0.
    if (!(mean > 0)) throw Refusal::about(folder.folder, "holds no read in its bins with data");
    // The floor is set in reads a bin, because the level is divided by the mean only after it is
    // formed. With a mean of 2 the floor is 0.2, which is 0.1 on the divided scale.
    parameters.levelFloor = LevelFloorShare * mean;
    for (size_t c = 0; c < input.chromosomes.size(); ++c) {
      DomainChromosome read = readDomainChromosome(folder, input.chromosomes[c], excluded, parameters, threads);
      ContrastBins& bins = input.bins[c];
      bins.counts[r].assign(read.counts.data(), read.counts.data() + bins.bins);
      // Puts replicates of different depth on one scale: a level of 3 where the source's mean is 2
      // becomes 1.5.
      for (double& level : read.level) level /= mean;
      bins.level[r] = std::move(read.level);
      // Empty when the folder has no file of excluded bins, otherwise one flag a bin.
      bins.missing[r] = std::move(read.missing);
    }
  }
  return input;
}

// Forms the part of the values that comes from the design and the reads kept. Replicate r here
// must be replicate r of the input, since both are indexed together.
ContrastValues contrastShapeOf(const std::vector<std::string>& conditions,
                               const std::vector<DesignReplicate>& replicates, const ContrastInput& input,
                               int conditionStates) {
  ContrastValues values;
  values.conditionStates = conditionStates;
  values.conditions = conditions;
  std::vector<double> spikeIns;
  for (size_t r = 0; r < replicates.size(); ++r) {
    ReplicateValues replicate;
    replicate.name = replicates[r].sample;
    // Any condition other than the first becomes 1, so the replicates must already be narrowed to
    // the given conditions, as chooseConditions does.
    replicate.condition = replicates[r].condition == conditions.front() ? 0 : 1;
    replicate.scale = depthScale(input.keptReads[r]);
    // A factor multiplies the reads to normalise them, so the scale is its reciprocal: a factor of
    // 0.25 gives a scale of 4.
    if (replicates[r].scale == ScaleKind::Factor) replicate.scale = 1 / replicates[r].scaleValue;
    spikeIns.push_back(replicates[r].scaleValue);
    values.replicates.push_back(replicate);
  }
  // The first replicate speaks for all, as chooseConditions refuses a mix of scale kinds. Spike-in
  // scales are formed from all replicates together, so they replace the depth scales only after
  // the loop.
  if (replicates.front().scale == ScaleKind::SpikeIn) {
    const std::vector<double> scales = spikeInScales(input.keptReads, spikeIns);
    for (size_t r = 0; r < scales.size(); ++r) values.replicates[r].scale = scales[r];
  }
  return values;
}

// Takes the fitted values by copy and replaces only their scales with those of the shape. Names,
// conditions and order must match first, because scales are handed over by position.
ContrastValues valuesForDesign(ContrastValues values, const ContrastValues& shape, const std::string& file) {
  if (values.conditions != shape.conditions)
    throw Refusal::about(file, "its conditions are not the run's (" + shape.conditions.front() +
                                   (shape.conditions.size() > 1 ? ", " + shape.conditions.back() : std::string()) + ")");
  // A differing count ends the check before the loop can index past the shorter list.
  bool same = values.replicates.size() == shape.replicates.size();
  for (size_t r = 0; same && r < shape.replicates.size(); ++r)
    same = values.replicates[r].name == shape.replicates[r].name &&
           values.replicates[r].condition == shape.replicates[r].condition;
  if (!same) throw Refusal::about(file, "its replicates are not the design's, in the design's order");
  for (size_t r = 0; r < shape.replicates.size(); ++r) values.replicates[r].scale = shape.replicates[r].scale;
  return values;
}

}  // namespace tessel
