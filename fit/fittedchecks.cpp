// Checks of fitted values.
#include "fittedchecks.hpp"

#include "domain.hpp"
#include "refusal.hpp"

namespace tessel {

namespace {

// ValueDomain has two values, so whatever is not a Rate is tested as an open probability. A third
// domain would need its own case here and its own wording in requireInside.
bool isInside(const FittedCheck& check) {
  return check.domain == ValueDomain::Rate ? isRate(check.value) : isOpenProbability(check.value);
}

}  // namespace

FittedChecks chainChecks(double enter, double stay, const std::string& foreground) {
  return {{"the fitted enter probability", enter, ValueDomain::OpenProbability, " (no foreground " + foreground + " begins)"},
          {"the fitted stay probability", stay, ValueDomain::OpenProbability}};
}

bool allInside(const FittedChecks& checks) {
  for (const FittedCheck& check : checks)
    if (!isInside(check)) return false;
  return true;
}

// The first failing check in list order is the one thrown, so the order in which a model lists its
// values decides which one the message names.
void requireInside(const FittedChecks& checks, int iteration) {
  for (const FittedCheck& check : checks)
    if (!isInside(check))
      throw Refusal(check.subject +
                    (check.domain == ValueDomain::Rate ? " is not positive and finite" : " does not lie strictly between 0 and 1") +
                    " after iteration " + std::to_string(iteration) + check.note);
}

}  // namespace tessel
