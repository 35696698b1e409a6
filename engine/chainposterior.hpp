// The exact posterior of the chain of many states over one chromosome: the
// forward pass with its checkpoints (chainforward.hpp), then one backward pass
// from the last bin down that computes each block's forward values again and
// gives, for every bin, P(state | all the data) for every state; from these
// the probability of each state set asked for, what a caller takes of each
// bin (the posterior of a factor chain's states, say), and each interval's
// probabilities.
//
// Memory beyond the caller's per-bin arrays: the checkpoints (8 K / C bytes a
// bin) and, for the block in hand, 8 K C bytes; nothing else grows with the
// bins. Numerics: a bin's backward values are kept on the states its forward
// values allow (the others weigh nothing in any posterior) and normalised to
// sum 1; a bin's posterior is alpha(x) beta(x) over their sum, in state order;
// a set's probability sums its states in ascending order, so it never exceeds
// 1, and the set of every state gives exactly 1.
#pragma once

#include "chainforward.hpp"
#include "chainregions.hpp"
#include "classemissions.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tessel {

// A state set and the caller's array of one probability a bin for it.
struct MaskProbabilities {
  StateMask mask;
  std::span<double> probabilities;
};

struct ChainPosteriorRequest {
  // P(bin's state in the set) of every bin, one array a set.
  std::vector<MaskProbabilities> masks;
  // Weighed in place: logAll and logNone of each. Any order, overlapping or
  // not; a region from the runs of a path's set is weighed with its set.
  std::vector<ChainInterval>* intervals = nullptr;
  // Called for every bin from the last down to bin 0 with the posterior of
  // every state (K values that sum to 1 up to rounding).
  std::function<void(int32_t bin, std::span<const double> posterior)> eachBin;
  int32_t checkpointBins = DefaultCheckpointBins;
};

// Runs the request over the bins' classes and returns the log-likelihood
// ln P(every bin's value), the classes' scales included. Throws
// std::invalid_argument for a class the table lacks, an interval outside the
// bins or an array shorter than them, and the std::domain_error of a bin of
// probability 0 (classemissions.hpp).
double chainPosterior(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                      const ChainPosteriorRequest& request);

}  // namespace tessel
