// The expectation step of every model: the scaled forward-backward
// (engine/forwardbackward) over the chains cut into parts, on threads.
#pragma once

#include "fitmodel.hpp"
#include "forwardbackward.hpp"
#include "transition.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// What the expectation steps keep between iterations: the forward values of
// each thread's lane in hand.
struct ExpectationWork {
  int threads = 1;
  std::vector<ForwardValues> forward;
};

// A part begins after a bin of certain state past every multiple of this.
inline constexpr int64_t PartBins = int64_t(1) << 18;

// Adds the expected counts of every chromosome of chains under the table and
// the transitions to counts (of the table's classes, zero), and returns the
// log-likelihood of the chains. The parts follow from the classes and the
// weights alone; consecutive parts of at least unitBins bins have counts of
// their own (a unit of work: one a part where the classes are few, fewer
// where so many sets of counts would not fit), added in order, so the result
// is the same on any number of threads.
template <class ClassIndex>
double expectation(const ClassChains<ClassIndex>& chains, const ClassTable& table, const TransitionTable& transitions,
                   int64_t unitBins, ExpectationWork& work, ExpectedCounts& counts);

}  // namespace tessel
