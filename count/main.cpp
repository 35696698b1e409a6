// tessel: marks foreground stretches of read counts along one chromosome.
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
#include "results.hpp"
#include "sampler.hpp"

using namespace tessel;

// Runs the chain from command line to result file: parameters become rates and transition values,
// the observations are read and checked, pathFinder works on path, and writeResults stores it. A
// Refusal thrown anywhere in the body lands in the function-level handler, whose report() supplies
// the exit status.
int main(int argc, char** argv) try {
  if (const auto answer = helpOrVersion(argc, argv, "tessel", UsageText)) return sayText(*answer), 0;
  const CommandLine line = readCommandLine(argc, argv);
  const CountValues values = countValues(readParameters(line.parameterFile, CountParameterCount), line.binSize);
  PathArrays path(line.chromosomeSize);
  seedClock();
  Observations observations = readData(line.observationFile, line.chromosomeSize, CountRule);
  printRecordCount(observations.count);
  // Taken out before the next statement, because accepted() is called on an rvalue and
  // observations should not be read after it.
  const ValueChanges changes = observations.changes;
  const BinValueArray binValues = std::move(observations).accepted();
  printFractionNote(changes);
  const CountEmissionModel model(values.rates);
  printRates(values.rates.foreground, values.rates.background);
  printWidthLine(values.transition);
  pathFinder(binValues, model, values.transition, path);
  writeResults(line.resultFile, path, binValues);
  return 0;
} catch (const Refusal& refusal) {
  return refusal.report();
}
