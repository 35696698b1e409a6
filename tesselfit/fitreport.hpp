// The lines tesselfit writes on standard error as a fit goes, whatever the
// model: "tesselfit: <line>".
#pragma once

#include "baumwelch.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

void tell(const std::string& line);

// The chromosomes left out of a fit for want of data; a draft assembly may
// leave out thousands: the first ones name them.
void tellLeftOut(const std::vector<std::string>& leftOut);

// "iteration <n>: log-likelihood <value>", the value with six decimals.
void tellIteration(int iteration, double logLikelihood);

// Whether the fit converged or stopped at the iteration limit, and at what
// change; with the expectation steps where they are not the iterations.
void tellEnd(int iterations, int steps, bool converged, double lastChange, double tolerance, bool withSteps);

template <class Values>
void tellEnd(const FitOutcome<Values>& outcome, double tolerance, bool withSteps) {
  tellEnd(outcome.iterations, outcome.steps, outcome.converged, outcome.lastChange, tolerance, withSteps);
}

}  // namespace tessel
