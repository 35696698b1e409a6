// What the fit keeps of a two-state model between iterations, and the shape of
// the two models it fits (count and difference).
#pragma once

#include "forwardbackward.hpp"
#include "transition.hpp"

#include <cmath>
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

// The chain as the programs form it: from the enter numerator (enter x 2790)
// and the width in bins whose `a` is the stay probability.
inline Transition transitionOf(const ChainTransitions& chain) {
  return transitionInBins(chain.enter * ScaleDivisor, std::log(0.5) / std::log(chain.stay));
}

// The value classes of one chromosome, one byte a bin, and what the classes
// leave out of the values (the counts above the ceiling).
struct ChromosomeClasses {
  std::string name;            // the observation file
  int32_t records = 0;         // of the observation file
  std::vector<uint8_t> classOf;
  double aboveCeilingSum = 0;              // the sum of the counts above the ceiling
  double aboveCeilingLogFactorials = 0;    // the sum of ln k! over them
  int64_t aboveCeilingBins = 0;
};

}  // namespace tessel
