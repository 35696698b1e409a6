// Model values must lie in their domain before a run starts: each check prints
// one "Invalid parameter" line and ends the process when the value lies outside.
#pragma once

#include <string_view>

// A Poisson rate: positive and finite.
void requireRate(std::string_view name, double value);
// A probability strictly between 0 and 1.
void requireOpenProbability(std::string_view name, double value);
// The enter and stay probabilities of the transition model.
void requireTransition(double enterNumerator, double width);
