// The two-state transition model: entering the foreground from the background,
// and staying in the foreground for a stretch of about `width` bins.
#pragma once

#include <cmath>

// Divides the enter-probability numerator (and, in the count model, the
// background rate).
inline constexpr double ScaleDivisor = 2790.0;
// Width parameters above this many positions are capped to it.
inline constexpr double WidthCap = 800.0;

inline double cappedWidth(double widthParameter) {
  return widthParameter > WidthCap ? WidthCap : widthParameter;
}

// The probability of entering the foreground from the background.
inline double enterProbability(double numerator) { return numerator / ScaleDivisor; }

// `a`, the probability of staying in the foreground: a^width is one half.
inline double stayProbability(double width) { return std::exp(std::log(0.5) * (1.0 / width)); }

// T[from][to] and its logarithms.
struct TransitionTable {
  double t[2][2];
  double logT[2][2];
};

inline TransitionTable makeTransitionTable(double enter, double stay) {
  TransitionTable table;
  table.t[0][0] = 1 - enter;
  table.t[0][1] = enter;
  table.t[1][0] = 1 - stay;
  table.t[1][1] = stay;
  for (int from = 0; from < 2; ++from)
    for (int to = 0; to < 2; ++to) table.logT[from][to] = std::log(table.t[from][to]);
  return table;
}
