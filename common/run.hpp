// The run after the model values are formed, the same in both programs: the
// per-bin arrays, the clock seed, the observations, one sampled path, the result
// file.
#pragma once

#include "commandline.hpp"
#include "memory.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "results.hpp"
#include "sampler.hpp"

template <EmissionModel Model>
int runSampler(const CommandLine& line, Model& model, double enterNumerator, double width) {
  const int32_t L = line.chromosomeSize;
  int32_t* states = allocateBins<int32_t>(L);
  double* probabilities = allocateBins<double>(L);
  seedClock();

  ObservationList observations;
  readData(line.observationFile, observations.binIndices, observations.values, &observations.count);

  int32_t* binValues = nullptr;
  pathFinder(observations.count, observations.binIndices.data(), observations.values.data(), L, states,
             probabilities, binValues, model, enterNumerator, width);

  writeResults(line.resultFile, L, states, probabilities, binValues);
  releaseBins(states);
  releaseBins(probabilities);
  releaseBins(binValues);
  return 0;
}
