// Forward-backward over the value classes of a chromosome: the expected state
// occupancy of every class and the expected transitions, in scaled form, for
// the expectation step of tesselfit.
//
// Two forward-backward recursions on purpose, this one and the posterior's
// (posterior.hpp). The posterior's log-odds form (an exponential and a
// logarithm or two a bin each way, about 110 ns a bin on dense chains) gives
// the doubles that the result and region files of --posterior hold, bit for
// bit; this scaled form takes no exponential or logarithm a bin (about 20 ns a
// bin) and keeps the fit within its 50 ns a bin an iteration. Either form in
// the other's place would cost the posterior its bits or the fit its speed.
#pragma once

#include "transition.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// The weights of one value class under background (w[0]) and foreground (w[1]):
// its emission pair, so that the fit weighs a bin as the programs do. A weight
// of 0 is a state the value rules out.
struct ClassWeights {
  double w[2];
};

// What the expectation step adds up over every chromosome.
struct ExpectedCounts {
  std::vector<double> occupancy[2];  // per value class, the summed posterior of each state
  double transitions[2][2] = {};     // [from][to], summed over the bins 1 .. L-1
  double scaledLogLikelihood = 0;    // with the class weights as they are, before each class's total
  int64_t weighedBins = 0;           // bins 1 .. L-1

  explicit ExpectedCounts(int classCount) : occupancy{std::vector<double>(classCount), std::vector<double>(classCount)} {}

  // Adds the counts of another stretch of bins.
  void add(const ExpectedCounts& other);
};

// A stretch of one chromosome that forward-backward can take alone: the bins
// from .. to - 1, the bin before from of certain state (bin 0 is background),
// which fixes the forward values at from whatever came before it; the last bin
// of every part but a chromosome's last is of certain state too, which fixes
// the backward values there whatever comes after it.
// The classes are one byte a bin for the count and difference models, four
// for the domain model's many (count, level) classes.
template <class ClassIndex>
struct ChainPartOf {
  const ClassIndex* classOf;  // of the whole chromosome
  int64_t from, to;
  int stateBefore;
};
using ChainPart = ChainPartOf<uint8_t>;
using WideChainPart = ChainPartOf<int32_t>;

// The parts of a chromosome of binCount bins: one starting at bin 1, then one
// after the first bin of certain state at or after every multiple of partBins.
// They follow from the classes and the weights alone.
template <class ClassIndex>
void appendChainParts(const ClassIndex* classOf, int64_t binCount, const ClassWeights* weights, int64_t partBins,
                      std::vector<ChainPartOf<ClassIndex>>& parts);

// Room for the filtered state probabilities of one part: two doubles a bin.
using ForwardValues = std::vector<double>;

// Adds the posteriors of one part to counts. Every value stays a number: the
// scaled forward and backward values sum to 1 at each bin.
template <class ClassIndex>
void addPosteriors(const ChainPartOf<ClassIndex>& part, const ClassWeights* weights, const TransitionTable& transitions,
                   ForwardValues& forward, ExpectedCounts& counts);

}  // namespace tessel
