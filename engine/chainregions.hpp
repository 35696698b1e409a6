// The regions of the chain of many states: intervals of bins, each with a
// state set, and what the posterior pass weighs of them: ln P(every bin of the
// interval in the set) and ln P(no bin of it in the set), given all the data.
// A region "holds" the set with probability 1 - exp(logNone); for a
// foreground set, the probability that it is all foreground is exp(logAll).
#pragma once

#include "statechain.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

struct ChainInterval {
  int32_t first = 0;
  int32_t last = 0;
  StateMask mask;
  // Filled by chainPosterior. Exact, in the scaled recursions with a binary
  // exponent of their own, so a long interval's tiny probability keeps its
  // logarithm; minus infinity only where the probability is 0 (a bin of the
  // interval that no state of the set, or of its complement, may hold).
  double logAll = 0;
  double logNone = 0;
};

// The maximal runs of states in mask along a path, in bin order, each with
// that mask, unweighed.
std::vector<ChainInterval> maskRuns(std::span<const int32_t> states, StateMask mask);

}  // namespace tessel
