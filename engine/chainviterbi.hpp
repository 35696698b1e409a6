// The most probable state path of the chain of many states (Viterbi), in log
// space: bin 0 weighed by the start distribution and its class, every later
// bin entered by the transitions and weighed by its class. Ties: among
// predecessors of equal log weight the lowest-numbered state, as the
// factor-by-factor maximum finds it (chainsteps.hpp), and at the last bin the
// lowest-numbered of the best states.
//
// Memory: the best log weights kept every C bins (8 K / C bytes a bin) and the
// back pointers of one block (K C bytes); the trace back goes from the last
// block to the first, each block's pointers computed again from its
// checkpoint.
#pragma once

#include "chainforward.hpp"
#include "classemissions.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <span>

namespace tessel {

// Fills states (one a bin) with the most probable path and returns its log
// probability with the data, ln P(path, every bin's value), the classes'
// scales included. Throws as chainPosterior does.
double chainViterbi(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                    std::span<int32_t> states, int32_t checkpointBins = DefaultCheckpointBins);

}  // namespace tessel
