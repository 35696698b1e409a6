// How long a fit goes on, and on how many threads: the options of the
// Baum-Welch loop, with tesselfit's defaults.
#pragma once

namespace tessel {

struct FitOptions {
  static constexpr int DefaultMaxIterations = 200;
  static constexpr double DefaultTolerance = 1e-6;

  int maxIterations = DefaultMaxIterations;
  double tolerance = DefaultTolerance;  // of the relative change of the log-likelihood
  int threads = 1;
};

}  // namespace tessel
