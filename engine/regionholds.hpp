// The probability that a region of a two-state path holds foreground: that
// not every bin of it is background, given all the data. The regions of the
// two-state chain are otherwise weighed by the probability that all of them is
// foreground, which falls with a region's length (a long domain with a weak
// bin or two scores below a short one), and stays near 1 - P(all) small for
// domains of a few bins, so that the scores take a sliver of their range.
//
// The two-state chain is run as a chain of two states (statechain.hpp): bin 0
// in the background, as the two-state chain has it, its value unweighed; each
// value weighed by its emission pair; the regions as intervals of state 1,
// whose ln P(no bin in state 1) the posterior pass gives exactly.
#pragma once

#include "emission.hpp"
#include "regionprobability.hpp"
#include "transition.hpp"

#include <cstdint>
#include <span>

namespace tessel {

// Sets each region's logProbability to ln P(it holds foreground), for bins of
// values (indices into pairs) under the transition table. Throws the
// std::invalid_argument of a value without a pair.
void weighRegionsHolding(std::span<const int32_t> values, std::span<const EmissionPair> pairs, const TransitionTable& T,
                         RegionList& regions);

}  // namespace tessel
