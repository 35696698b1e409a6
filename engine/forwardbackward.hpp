// Forward-backward over one chromosome of value classes: the expected state
// occupancy of every class and the expected transitions, in scaled form, for
// the expectation step of the fit.
#pragma once

#include "transition.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// The weights of one value class under background (w[0]) and foreground (w[1]),
// divided by the larger one, which is then 1: at least one weight is 1, a weight
// of 0 is a state the value rules out.
struct ClassWeights {
  double w[2];
};

// What the expectation step adds up over every chromosome.
struct ExpectedCounts {
  std::vector<double> occupancy[2];  // per value class, the summed posterior of each state
  double transitions[2][2] = {};     // [from][to], summed over the bins 1 .. L-1
  double scaledLogLikelihood = 0;    // with the class weights as they are scaled
  int64_t weighedBins = 0;           // bins 1 .. L-1

  explicit ExpectedCounts(int classCount) : occupancy{std::vector<double>(classCount), std::vector<double>(classCount)} {}
};

// Room for the filtered state probabilities of one chromosome: two doubles a bin.
using ForwardValues = std::vector<double>;

// Adds the posteriors of one chromosome to counts. classOf[i] is the class of bin
// i; bin 0 is background and is not weighed, as in the programs' chains.
// forward is resized to 2 x binCount. Every value stays a number: the scaled
// forward and backward values sum to 1 at each bin.
void addPosteriors(const uint8_t* classOf, int64_t binCount, const ClassWeights* weights,
                   const TransitionTable& transitions, ForwardValues& forward, ExpectedCounts& counts);

}  // namespace tessel
