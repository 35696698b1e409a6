// The two ways a run fills its path, and the regions' probabilities when the
// run is asked for them:
// - sampled: the path drawn backwards from the forward values, as always; with
//   further paths, each region's share of the paths in which it is foreground;
// - posterior: the most probable path (Viterbi) with each bin's exact
//   posterior probability of foreground, and each region's exact probability.
#pragma once

#include "binarray.hpp"
#include "emission.hpp"
#include "numerics.hpp"
#include "path.hpp"
#include "posterior.hpp"
#include "regionprobability.hpp"
#include "sampler.hpp"
#include "transition.hpp"
#include "viterbi.hpp"

#include <algorithm>
#include <cstdint>

namespace tessel {

template <EmissionModel Model>
RegionList sampledPathFinder(const BinValueArray& binValues, const Model& model, const Transition& transition,
                             PathArrays& path, const RegionWeighing& request, SamplerThreads work = {}) {
  if (!request.wanted || request.paths == 1) {
    pathFinder(binValues, model, transition, path, work);
    return request.wanted ? foregroundRuns(path.states) : RegionList{};
  }
  // The further paths need the forward values after the first path has
  // turned its copy of them into probabilities: 8 more bytes a bin.
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);
  BinArray<double> logOdds(binValues.size());
  forwardFilter(binValues, model, transition.table, logOdds.data(), work);
  std::copy(logOdds.data(), logOdds.data() + logOdds.size(), path.probabilities.data());
  sampleBackward(transition.table, path, &s1, &s2, &s3, work);
  RegionList regions = foregroundRuns(path.states);
  shareOfFurtherPaths(transition.table, logOdds.data(), logOdds.size(), request.paths - 1, regions, &s1, &s2, &s3);
  return regions;
}

template <EmissionModel Model>
RegionList posteriorPathFinder(const BinValueArray& binValues, const Model& model, const Transition& transition,
                               PathArrays& path, const RegionWeighing& request) {
  viterbiPath(binValues, model, transition.table, path.states);
  if (!request.wanted) {
    posteriorMarginals(binValues, model, transition.table, path.probabilities, [](int32_t, const BinPosterior&) {});
    return {};
  }
  RegionList regions = foregroundRuns(path.states);
  posteriorMarginals(binValues, model, transition.table, path.probabilities, RegionPosteriorSum(regions));
  return regions;
}

}  // namespace tessel
