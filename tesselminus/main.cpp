// tesselminus: marks foreground stretches of differences of two counts along one
// chromosome (or, with --batch, along each chromosome of a list, one run after
// another).
#include "chainoutputs.hpp"
#include "commandline.hpp"
#include "console.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "parameters.hpp"
#include "path.hpp"
#include "refusal.hpp"
#include "report.hpp"
#include "threads.hpp"

using namespace tessel;

namespace {

// One chromosome, from its parameter lines to its result and region files.
void run(const CommandLine& line, const DifferenceValues& values, int threads) {
  // Printed before the observation file is opened, so a refusal of that file comes after these
  // lines.
  printParameterLines(values.rates.rateFactor, values.rates.first, values.rates.second, values.rates.background,
                      values.transition);
  PathArrays path(line.chromosomeSize);
  // Seeded in each run and not once in main: the generator restarts for every chromosome, so its
  // draws do not depend on the runs before it. A posterior run skips the seeding.
  if (!line.chain.posterior) seedStandardGenerator(line.chain.seed);
  Observations observations = readData(line.observationFile, line.chromosomeSize, {}, {threads});
  printRecordCount(observations.count);
  // Copied out first, because accepted() below is called on the moved observations and the two
  // notes still need the changes afterwards.
  const ValueChanges changes = observations.changes;
  const BinValueArray binValues = std::move(observations).accepted();
  printFractionNote(changes);
  printNegativeNote(changes);
  const DifferenceEmissionModel model(values.rates);
  printSpacedWidthLine(values.transition);
  findPathAndWrite({line.resultFile, line.chain.regionFile, line.chromosome, line.binSize}, line.chain.posterior,
                   line.chain.paths, binValues, model, values.transition, binValues, path, threads);
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  ignoreClosedConsole();
  if (const auto answer = helpOrVersion(argc, argv, "tesselminus", helpText().c_str()))
    return sayText(*answer), exitStatus("tesselminus", 0);
  const CommandLine line = readCommandLine(argc, argv);
  const int threads = runThreads();
  const std::vector<CommandLine> runs = runsOf(line);
  // Read once and shared by all runs, ahead of the loop: a refused parameter file ends the program
  // before any chromosome is started.
  const DifferenceValues values =
      differenceValues(readParameters(line.parameterFile, DifferenceParameterCount), line.binSize);
  // A refusal thrown in one run leaves the loop, so the chromosomes after it are not run.
  for (const CommandLine& one : runs) run(one, values, threads);
  return exitStatus("tesselminus", 0);
} catch (const Refusal& refusal) {
  return refusal.report();
}
