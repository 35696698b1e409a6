// The two-state transition model: entering the foreground from the background,
// and staying in the foreground for a stretch of about `width` bins.
#pragma once

#include <cstdint>

namespace tessel {

// Divides the enter-probability numerator (and, in the count model, the
// background rate).
inline constexpr double ScaleDivisor = 2790.0;
// Width parameters above this many positions are capped to it.
inline constexpr double WidthCap = 800.0;

// T[from][to] and its logarithms.
struct TransitionTable {
  double t[2][2];
  double logT[2][2];
};

// The table of an enter and a stay probability, and its logarithms.
TransitionTable makeTransitionTable(double enter, double stay);

struct Transition {
  double cappedWidth;  // the width parameter, capped, in positions
  double width;        // in bins
  double enter;        // enterProbability: background to foreground
  double stay;         // `a`: foreground to foreground; a^width is one half
  TransitionTable table;
};

inline double cappedWidth(double widthParameter) { return widthParameter > WidthCap ? WidthCap : widthParameter; }
// The transition of a width in bins, unchecked: enterProbability is the
// numerator / 2790, `a` = 0.5^(1 / width).
Transition transitionInBins(double enterNumerator, double width);

// The transition of a run from the numerator of enterProbability, the width
// parameter in positions and the bin size; throws the Refusal of an enter or
// stay probability outside (0, 1).
Transition transitionFor(double enterNumerator, double widthParameter, int32_t binSize);

}  // namespace tessel
