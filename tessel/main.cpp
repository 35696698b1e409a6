// tessel: marks foreground stretches of read counts along one chromosome (or,
// with --batch, along each chromosome of a list, one run after another).
#include "chainoutputs.hpp"
#include "commandline.hpp"
#include "console.hpp"
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "parameters.hpp"
#include "path.hpp"
#include "refusal.hpp"
#include "report.hpp"
#include "threads.hpp"

using namespace tessel;

namespace {

// One chromosome, from its per-bin arrays to its result and region files.
void run(const CommandLine& line, const CountValues& values, int threads) {
  PathArrays path(line.chromosomeSize);
  // Seeded in each run rather than once in main, so a chromosome of a batch starts from the seed
  // in its own command line.
  if (!line.chain.posterior) seedStandardGenerator(line.chain.seed);
  Observations observations = readData(line.observationFile, line.chromosomeSize, CountRule, {threads});
  printRecordCount(observations.count);
  // Copied out first, because the next line moves from observations.
  const ValueChanges changes = observations.changes;
  const BinValueArray binValues = std::move(observations).accepted();
  printFractionNote(changes);
  const CountEmissionModel model(values.rates);
  printRates(values.rates.foreground, values.rates.background);
  printWidthLine(values.transition);
  findPathAndWrite({line.resultFile, line.chain.regionFile, line.chromosome, line.binSize}, line.chain.posterior,
                   line.chain.paths, binValues, model, values.transition, binValues, path, threads);
}

}  // namespace

int main(int argc, char** argv) try {
  // Both calls come before anything is written, the help text included.
  ignoreFileSizeSignal();
  ignoreClosedConsole();
  if (const auto answer = helpOrVersion(argc, argv, "tessel", helpText().c_str()))
    return sayText(*answer), exitStatus("tessel", 0);
  const CommandLine line = readCommandLine(argc, argv);
  const int threads = runThreads();
  const std::vector<CommandLine> runs = runsOf(line);
  // Read once, ahead of the loop, so a refused parameter file stops a batch before its first
  // chromosome. The runs share these values, made for the bin size of the whole command line.
  const CountValues values = countValues(readParameters(line.parameterFile, CountParameterCount), line.binSize);
  // A Refusal from one chromosome leaves the loop for the handler below: those before it have run,
  // those after it are not begun.
  for (const CommandLine& one : runs) run(one, values, threads);
  return exitStatus("tessel", 0);
} catch (const Refusal& refusal) {
  return refusal.report();
}
