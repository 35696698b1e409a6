// tesselminus: marks foreground stretches of differences of two counts along one
// chromosome.
#include "commandline.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "parameters.hpp"
#include "run.hpp"

// Reads the command line and parameters, prints the derived values, and hands the model to
// runSampler, whose return value becomes the exit status. The model is passed with its tables
// still zero, since prepare() is not called here.
int main(int argc, char** argv) {
  const CommandLine line = readCommandLine(argc, argv, "tesselminus");
  const ParameterList parameters = readParameters(line.parameterFile, DifferenceParameterCount);
  const DifferenceModelValues values = differenceModelValues(parameters, line.binSize);
  printParameterLines(values);
  DifferenceEmissionModel model(values.foregroundRateFirst, values.foregroundRateSecond, values.backgroundRate);
  return runSampler(line, model, values.enterNumerator, values.width);
}
