// The one check of fitted values: each model names its values and the domain
// each must lie in (the domain the programs accept), and a maximisation step
// that leaves one outside is refused, naming it and the iteration.
#pragma once

#include <string>
#include <vector>

namespace tessel {

enum class ValueDomain {
  Rate,             // positive and finite
  OpenProbability,  // strictly between 0 and 1
};

struct FittedCheck {
  std::string subject;  // "the fitted background rate", "a fitted scale or size"
  double value;
  ValueDomain domain;
  std::string note = "";  // after the iteration: " (no foreground stretch begins)"
};

using FittedChecks = std::vector<FittedCheck>;

// The enter and stay probabilities of every model's chain; what the chain
// holds in the foreground, "stretch" or "domain", names what no longer begins
// when the enter probability leaves its domain.
FittedChecks chainChecks(double enter, double stay, const std::string& foreground);

bool allInside(const FittedChecks& checks);

// Throws the Refusal "<subject> is not positive and finite after iteration
// <n><note>" (or "does not lie strictly between 0 and 1") of the first value
// outside its domain.
void requireInside(const FittedChecks& checks, int iteration);

}  // namespace tessel
