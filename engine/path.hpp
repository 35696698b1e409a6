// The state path of one chromosome: the drawn state and the foreground
// probability of every bin, as the sampler fills them.
#pragma once

#include "binarray.hpp"

#include <cstdint>

namespace tessel {

struct PathArrays {
  // The states first, then the probabilities: the order in which a run that
  // lacks the memory for both finds out.
  explicit PathArrays(int32_t chromosomeSize) : states(chromosomeSize), probabilities(chromosomeSize) {}

  int32_t size() const { return states.size(); }

  StateArray states;
  ForegroundProbabilityArray probabilities;
};

}  // namespace tessel
