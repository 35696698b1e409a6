// The six parameters of tessel and the model values made from them.
#pragma once

#include "modelvalues.hpp"

#include <cstdint>

namespace tessel {

inline constexpr int CountParameterCount = 6;

struct CountRates {
  double foreground;  // lambdaForeground = multiplier x P2 / P3
  double background;  // lambdaBackground = multiplier x P1 / 2790
};

using CountValues = ModelValues<CountRates>;

double foregroundRate(double p2, double p3, int32_t multiplier);
double backgroundRate(double p1, int32_t multiplier);

// Forms the model values (P5 has no use; P3 is the numerator of the enter
// probability, P4 the width) and throws the Refusal of the first value outside
// its domain: the multiplier, the two rates, the enter and stay probabilities.
CountValues countValues(const ParameterList& parameters, int32_t binSize);

}  // namespace tessel
