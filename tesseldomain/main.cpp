// tesseldomain: marks the foreground domains of one chromosome (or, with
// --batch, of each chromosome of a list, one run after another) with the
// domain model: negative binomial counts around a background level taken from
// the control (or the treatment's own wide median), by the same chain engine
// as tessel; or, where the parameter file holds its values, the model whose
// background follows correlated noise, on the chain of many states.
#include "chainoutputs.hpp"
#include "console.hpp"
#include "domaincommandline.hpp"
#include "domaininput.hpp"
#include "domainparameterfile.hpp"
#include "domainmodel.hpp"
#include "noisedomainmodel.hpp"
#include "numerics.hpp"
#include "path.hpp"
#include "refusal.hpp"
#include "regionholds.hpp"
#include "threads.hpp"

#include <new>

using namespace tessel;

namespace {

const Chromosome& chromosomeOf(const BinFolder& folder, const std::string& name) {
  const int32_t index = folder.chromosomes.find(name);
  if (index < 0)
    throw Refusal::about(folder.file(SizesFileName), "does not list the chromosome " + shown(name));
  return folder.chromosomes.all()[static_cast<size_t>(index)];
}

// Depends on the parameters alone, so main() builds it once for all chromosomes.
Transition chainOf(const DomainParameters& parameters) {
  Transition transition{};
  transition.enter = parameters.enter;
  transition.stay = parameters.stay;
  transition.table = parameters.transitions();
  return transition;
}

// Counts grow with the width of a bin, so rates meant for bins of 200 would not suit a folder
// binned at 500. main() calls this before any run starts.
void requireBinSize(const DomainParameters& parameters, const BinFolder& folder, const std::string& parameterFile) {
  if (parameters.binSize != folder.binSize)
    throw Refusal::about(parameterFile, "its bin_size " + std::to_string(parameters.binSize) + " is not the bin size " +
                                            std::to_string(folder.binSize) + " of " + shown(folder.folder));
}

// The model with correlated noise weighs its regions by whether they hold
// foreground, and by nothing else. The two-state model's sampled paths count
// the paths in which all of a region is foreground, in the engine tessel
// shares; one path gives every region P 1 either way.
void requireRegionProbability(const DomainCommandLine& line, const DomainParameters& parameters) {
  if (parameters.noise && line.regionProbability == RegionProbabilityKind::All)
    throw Refusal::about(line.parameterFile, "holds the model with correlated noise, whose region P is that the region "
                                             "holds foreground: --region-probability takes holds only");
  if (!parameters.noise && line.regionProbability == RegionProbabilityKind::Holds && line.chain.paths > 1)
    throw Refusal::about(line.parameterFile, "holds the two-state domain model, whose sampled paths weigh a region by "
                                             "all of it: --region-probability holds takes --posterior or one path");
}

// The two-state domain model's path and regions, each region's P that it
// holds foreground, and the files.
RegionList findHoldingAndWrite(const ChainRunOptions& chain, const RunFiles& files, const BinValueArray& classOfBin,
                               const DomainEmissionModel& model, const Transition& transition,
                               const BinValueArray& written, PathArrays& path, int threads) {
  const RegionWeighing weighing{files.regions.has_value(), chain.paths};
  RegionList regions;
  if (chain.posterior) {
    posteriorPathFinder(classOfBin, model, transition, path, RegionWeighing{});
    if (weighing.wanted) {
      regions = foregroundRuns(path.states);
      weighRegionsHolding(std::span<const int32_t>(classOfBin.data(), static_cast<size_t>(classOfBin.size())),
                          model.pairs(), transition.table, regions);
    }
  } else {
    regions = sampledPathFinder(classOfBin, model, transition, path, weighing, {threads});
  }
  writeRunFiles(files, path, regions, written, threads);
  return regions;
}

// The path and the files of one chromosome under the model the parameters hold.
RegionList findAndWrite(const DomainCommandLine& line, const RunFiles& files, const DomainChromosome& data,
                        const DomainParameters& parameters, const Transition& transition, DomainClasses& classes,
                        PathArrays& path, int threads) {
  const ChainRunOptions& chain = line.chain;
  const int32_t bins = path.size();
  const uint8_t* missing = data.missing.empty() ? nullptr : data.missing.data();
  BinValueArray classOfBin(bins);
  if (!parameters.noise) {
    classifyBins(data.counts.data(), data.level.data(), missing, bins, classes, classOfBin.data());
    const DomainEmissionModel model(parameters.rates, classes.classes());
    if (line.regionProbability == RegionProbabilityKind::Holds)
      return findHoldingAndWrite(chain, files, classOfBin, model, transition, data.counts, path, threads);
    return findPathAndWrite(files, chain.posterior, chain.paths, classOfBin, model, transition, data.counts, path, threads);
  }
  classifyNoiseBins(data.counts.data(), data.level.data(), missing, parameters.levelFloor, bins, classes, classOfBin.data());
  const StateChain states = noiseDomainChain(*parameters.noise);
  const ClassEmissions emissions = noiseDomainEmissions(parameters.rates, *parameters.noise, classes.classes());
  const RegionList regions =
      noiseDomainPath(std::span<const int32_t>(classOfBin.data(), static_cast<size_t>(bins)), states, emissions,
                      chain.posterior, {files.regions.has_value(), chain.paths}, path);
  writeRunFiles(files, path, regions, data.counts, threads);
  return regions;
}

// One chromosome, from the folder's files to its result and region files and
// its console line.
void run(const DomainCommandLine& line, const ChromosomeRun& one, const Chromosome& chromosome, const BinFolder& folder,
         const ExcludedBins& excluded, const DomainParameters& parameters, const Transition& transition, int threads) {
  PathArrays path(chromosome.bins);
  if (!line.chain.posterior) seedStandardGenerator(line.chain.seed);
  const DomainChromosome data = readDomainChromosome(folder, chromosome, excluded, parameters, threads);
  DomainClasses classes;
  const RegionList regions = findAndWrite(line, {one.resultFile, one.regionFile, chromosome.name, folder.binSize},
                                          data, parameters, transition, classes, path, threads);
  note("tesseldomain", shown(chromosome.name) + ": " + formatNumber(int64_t{chromosome.bins}) + " bins (" +
       formatNumber(data.missingBins) + " without data), " + formatNumber(int64_t{data.records}) + " records, " +
       formatNumber(int64_t{classes.size()}) + " classes" +
       (one.regionFile ? ", " + formatNumber(static_cast<int64_t>(regions.size())) + " regions" : std::string()));
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  const std::optional<DomainCommandLine> given = readDomainCommandLine(argc, argv);
  if (!given) return exitStatus("tesseldomain", 0);
  const DomainCommandLine& line = *given;
  const int threads = line.threads ? *line.threads : runThreads();
  const DomainParameters parameters = readDomainParameterFile(line.parameterFile);
  const BinFolder folder = readBinFolder(line.folder);
  requireBinSize(parameters, folder, line.parameterFile);
  requireRegionProbability(line, parameters);
  const std::vector<ChromosomeRun> runs = domainRunsOf(line, folder);
  std::vector<const Chromosome*> chromosomes;
  chromosomes.reserve(runs.size());
  for (const ChromosomeRun& one : runs) chromosomes.push_back(&chromosomeOf(folder, one.chromosome));
  const ExcludedBins excluded(folder);
  const Transition transition = chainOf(parameters);
  for (size_t k = 0; k < runs.size(); ++k)
    run(line, runs[k], *chromosomes[k], folder, excluded, parameters, transition, threads);
  return exitStatus("tesseldomain", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesseldomain");
} catch (const std::bad_alloc&) {
  return Refusal("out of memory").reportFor("tesseldomain");
}
