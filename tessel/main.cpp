// tessel: marks foreground stretches of read counts along one chromosome.
#include "commandline.hpp"
#include "console.hpp"
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "parameters.hpp"
#include "path.hpp"
#include "pathfinders.hpp"
#include "refusal.hpp"
#include "regionfile.hpp"
#include "report.hpp"
#include "resultfile.hpp"
#include "threads.hpp"

using namespace tessel;

// Runs the whole job in one pass: parameters and counts are read, one of two path finders fills
// the path arrays, and the results are written from them. Parameters come first, so a bad
// parameter file is refused before the counts are read. Every Refusal thrown on the way ends in
// the handler at the bottom, which supplies the exit code.
int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  ignoreClosedConsole();
  if (const auto answer = helpOrVersion(argc, argv, "tessel", HelpText.c_str())) return sayText(*answer), 0;
  const CommandLine line = readCommandLine(argc, argv);
  const int threads = runThreads();
  const CountValues values = countValues(readParameters(line.parameterFile, CountParameterCount), line.binSize);
  PathArrays path(line.chromosomeSize);
  if (!line.posterior) seedStandardGenerator(line.seed);
  Observations observations = readData(line.observationFile, line.chromosomeSize, CountRule, {threads});
  printRecordCount(observations.count);
  // Copied out before the next line moves from observations, which must not be read after that.
  const ValueChanges changes = observations.changes;
  const BinValueArray binValues = std::move(observations).accepted();
  printFractionNote(changes);
  const CountEmissionModel model(values.rates);
  printRates(values.rates.foreground, values.rates.background);
  printWidthLine(values.transition);
  const RegionList regions = line.posterior
                                ? posteriorPathFinder(binValues, model, values.transition, path, line.regions.weighing())
                                : sampledPathFinder(binValues, model, values.transition, path, line.regions.weighing(), {threads});
  // Created only once the path is found, so a refusal while reading or computing comes before any
  // output is opened.
  RunOutputs outputs(line.resultFile, line.regions.file);
  writeResults(outputs.result(), path, binValues, threads);
  if (outputs.hasRegions()) writeRegions(outputs.regions(), line.regions.chromosome, line.binSize, regions, path, binValues);
  return 0;
} catch (const Refusal& refusal) {
  // The locals of the body, outputs among them, are already destroyed when this runs.
  return refusal.report();
}
