// Console lines of the fit.
#include "fitreport.hpp"

#include "console.hpp"

#include <algorithm>
#include <cstdio>

namespace tessel {

void tell(const std::string& line) { note("tesselfit", line); }

void tellLeftOut(const std::vector<std::string>& leftOut) {
  if (leftOut.empty()) return;
  // The count covers the whole list, the names only its first 20: 25 chromosomes give "left out
  // 25", 20 names and ", ...", while exactly 20 give no dots.
  constexpr size_t Named = 20;
  std::string names;
  for (size_t k = 0; k < std::min(leftOut.size(), Named); ++k) names += (k == 0 ? "" : ", ") + shown(leftOut[k]);
  if (leftOut.size() > Named) names += ", ...";
  tell("left out " + formatNumber(int64_t(leftOut.size())) +
       (leftOut.size() == 1 ? " chromosome without data: " : " chromosomes without data: ") + names);
}

void tellIteration(int iteration, double logLikelihood) {
  char text[64];
  // snprintf keeps within the 64 characters, so an extremely long value is cut short rather than
  // written past the end.
  std::snprintf(text, sizeof text, "%.6f", logLikelihood);
  tell("iteration " + std::to_string(iteration) + ": log-likelihood " + text);
}

void tellEnd(int iterations, int steps, bool converged, double lastChange, double tolerance, bool withSteps) {
  const std::string done = std::to_string(iterations) + " iterations" +
                           (withSteps ? ", " + std::to_string(steps) + " expectation steps" : "");
  const std::string change = formatNumber(lastChange);
  // The wording follows converged alone; lastChange and tolerance are printed but not compared
  // here, so the caller must pass values that agree with it.
  if (converged)
    tell("converged after " + done + " (relative change " + change + ")");
  else
    tell("stopped after " + done + ": the relative change " + change + " is above the tolerance " + formatNumber(tolerance));
}

}  // namespace tessel
