// Model values must lie in their domain before a run starts: each check prints
// one "Invalid parameter" line and ends the process when the value lies outside.
#pragma once

#include <limits>
#include <string_view>

// A Poisson rate: positive and finite.
inline bool isRate(double value) { return value > 0 && value < std::numeric_limits<double>::infinity(); }
// A probability strictly between 0 and 1.
inline bool isOpenProbability(double value) { return value > 0 && value < 1; }

void requireRate(std::string_view name, double value);
// A probability strictly between 0 and 1.
void requireOpenProbability(std::string_view name, double value);
// The enter and stay probabilities of the transition model.
void requireTransition(double enterNumerator, double width);
