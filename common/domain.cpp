// Domain checks of the model values.
#include "domain.hpp"

#include "console.hpp"
#include "transition.hpp"

#include <cmath>
#include <string>

namespace {

// Stops a run whose model values lie outside their domain, naming the first one that fails. The
// predicates are written as positive comparisons, so NaN fails them and is refused as well.
[[noreturn]] void refuse(std::string_view name, double value, std::string_view rule) {
  fail("Invalid parameter " + std::string(name) + " = " + formatNumber(value) + ": " + std::string(rule),
       ExitRefused);
}

}  // namespace

void requireRate(std::string_view name, double value) {
  if (!isRate(value)) refuse(name, value, "must be positive and finite");
}

void requireOpenProbability(std::string_view name, double value) {
  if (!isOpenProbability(value)) refuse(name, value, "must lie strictly between 0 and 1");
}

void requireTransition(double enterNumerator, double width) {
  // The derived probabilities are checked, so the message shows these and not the numerator or
  // width they came from.
  requireOpenProbability("enterProbability", enterProbability(enterNumerator));
  requireOpenProbability("a", stayProbability(width));
}
