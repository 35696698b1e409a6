// A state path of the chain of many states drawn from its posterior: the
// forward pass (chainforward.hpp), then one draw a bin from the last down to
// bin 0 (forward filtering, backward sampling), with the project's generator
// (the three congruential words of numerics.hpp, seeded from the standard
// generator as the two-state sampler seeds them), so a seed gives the same
// path on every run.
//
// A draw: the generator advances, u is its uniform number in [0, 1), and the
// bin takes the first state, in state order, whose running sum of weights
// exceeds u times their total (the weights: the last bin's forward values, or
// a bin's forward values times the transitions into the state drawn after it).
// A state of weight 0 is never drawn.
#pragma once

#include "chainforward.hpp"
#include "chainposterior.hpp"
#include "classemissions.hpp"
#include "sampler.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// The generator of one sampled path, from three rand() values in order, as
// the two-state sampler's pathFinder takes them (seedStandardGenerator first).
inline Generator seededGenerator() {
  Generator g{};
  seedGenerator(&g.s1, &g.s2, &g.s3);
  return g;
}

struct SampleRequest {
  // Optional: of each bin, the probability that it is in the set given the
  // data up to it and the state drawn for the next bin (the draw's own
  // weights; for the last bin its filtered probability).
  std::vector<MaskProbabilities> conditional;
  int32_t checkpointBins = DefaultCheckpointBins;
};

// Draws a path into states (one a bin), g continuing its sequence, one draw
// a bin. Returns the log-likelihood as chainPosterior does; throws as it does.
double sampleChainPath(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                       std::span<int32_t> states, Generator& g, const SampleRequest& request = {});

}  // namespace tessel
