// What the fit keeps of a two-state model between iterations, and the shape of
// the two models it fits (count and difference).
#pragma once

#include "forwardbackward.hpp"
#include "transition.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

// The chain's transitions as the programs form them: bin 0 background, then
// entering the foreground from the background and staying in it.
struct ChainTransitions {
  double enter;
  double stay;
};

inline TransitionTable transitionTableOf(const ChainTransitions& chain) {
  return makeTransitionTable(chain.enter, chain.stay);
}

// The value classes of one chromosome, one byte a bin, and what the classes
// leave out of the values (the counts above the ceiling).
struct ChromosomeClasses {
  std::string name;            // the observation file
  std::vector<uint8_t> classOf;
  double aboveCeilingSum = 0;              // the sum of the counts above the ceiling
  double aboveCeilingLogFactorials = 0;    // the sum of ln k! over them
  int64_t aboveCeilingBins = 0;
};

}  // namespace tessel
