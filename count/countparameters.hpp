// The six parameters of tessel and the model values made from them.
#pragma once

#include "parameters.hpp"

#include <cstdint>

inline constexpr int CountParameterCount = 6;

struct CountModelValues {
  double p1;           // numerator of lambdaBackground
  double p2;           // numerator of lambdaForeground
  double p3;           // divisor of lambdaForeground, numerator of enterProbability
  double width;        // P4 capped, in bins
  int32_t multiplier;  // P6 truncated toward zero
};

// Forms the model values (P5 has no use) and refuses those outside their domain.
CountModelValues countModelValues(const ParameterList& parameters, int32_t binSize);
