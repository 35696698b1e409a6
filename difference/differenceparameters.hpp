// The seven parameters of tesselminus, the model values made from them, and the
// two console lines that show them.
#pragma once

#include "parameters.hpp"

#include <cstdint>

inline constexpr int DifferenceParameterCount = 7;

struct DifferenceModelValues {
  double enterNumerator;        // P1, which also divides both foreground rates
  double foregroundRateFirst;   // P2 / 1e6 x P6 / P1
  double foregroundRateSecond;  // P3 / 1e6 x P6 / P1
  double backgroundRate;        // P4 / 1e6 x P6 / 2790
  double rateFactor;            // P6, fraction kept
  double cappedWidth;           // P7 capped, in positions
  double width;                 // in bins
};

// Forms the model values (P5 has no use) and refuses those outside their domain.
DifferenceModelValues differenceModelValues(const ParameterList& parameters, int32_t binSize);

// Prints the rates line and the width parameter line.
void printParameterLines(const DifferenceModelValues& values);
