// The expectation step of every model, on either chain: the chains cut into
// parts that a forward-backward takes alone (after bins of certain state),
// consecutive parts grouped into units of work with counts of their own, the
// units taken in turn by the threads' lanes and their counts added in unit
// order, so the result is the same on any number of threads. The chain of two
// states runs the scaled forward-backward of engine/forwardbackward, the chain
// of many states that of engine/chaincounts.
#pragma once

#include "chaincounts.hpp"
#include "fitmodel.hpp"
#include "forwardbackward.hpp"
#include "transition.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// What the expectation steps keep between iterations: each thread's lane's
// memory in hand, for the chain it runs.
struct ExpectationWork {
  int threads = 1;
  std::vector<ForwardValues> forward;      // the chain of two states
  std::vector<ChainCountsWork> chainWork;  // the chain of many states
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

// The same for the chain of many states: counts (of the table's chain and
// classes, zero) gain every part's, and the log-likelihood has every bin's
// class scale, bin 0's too.
double expectation(const ClassChains<int32_t>& chains, const StateChainTable& table, int64_t unitBins,
                   ExpectationWork& work, StateChainCounts& counts);

}  // namespace tessel
