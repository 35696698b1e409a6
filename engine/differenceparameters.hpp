// The seven parameters of tesselminus and the model values made from them.
#pragma once

#include "modelvalues.hpp"

#include <cstdint>

namespace tessel {

inline constexpr int DifferenceParameterCount = 7;

struct DifferenceRates {
  double rateFactor;  // P6, the fraction kept
  double first;       // foregroundRateFirst = P2 / 1e6 x P6 / P1
  double second;      // foregroundRateSecond = P3 / 1e6 x P6 / P1
  double background;  // backgroundRate = P4 / 1e6 x P6 / 2790
};

using DifferenceValues = ModelValues<DifferenceRates>;

// Forms the model values (P5 has no use; P1 is the numerator of the enter
// probability, P7 the width) and throws the Refusal of the first value outside
// its domain: the three rates, the enter and stay probabilities.
DifferenceValues differenceValues(const ParameterList& parameters, int32_t binSize);

}  // namespace tessel
