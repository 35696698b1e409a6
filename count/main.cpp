// tessel: marks foreground stretches of read counts along one chromosome.
#include "commandline.hpp"
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "parameters.hpp"
#include "run.hpp"

int main(int argc, char** argv) {
  const CommandLine line = readCommandLine(argc, argv, "tessel");
  const ParameterList parameters = readParameters(line.parameterFile, CountParameterCount);
  const CountModelValues values = countModelValues(parameters, line.binSize);
  CountEmissionModel model(values.p1, values.p2, values.p3, values.multiplier);
  return runSampler(line, model, values.p3, values.width);
}
