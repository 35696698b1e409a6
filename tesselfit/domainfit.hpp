// The fit of the domain model: Baum-Welch over the (count, level) classes of
// every chromosome. The expectation is the fit's scaled forward-backward; the
// maximisation takes the transitions in closed form (no width cap), the
// scales of the background and of the foreground's two parts by Newton's
// method for a given size, and their one negative binomial size by a
// golden-section search of the likelihood maximised over the scales.
#pragma once

#include "domainmodel.hpp"
#include "domainparameters.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessel {

// The classes of every chromosome fitted, numbered over all of them.
struct DomainFitData {
  DomainClasses classes;
  std::vector<std::vector<int32_t>> classOf;  // per chromosome, one class a bin
  std::vector<double> binsOfClass;            // bins 1 .. L-1 of each class over every chromosome
};

struct DomainFitOptions {
  int maxIterations = 200;
  double tolerance = 1e-6;
  int threads = 1;
};

struct DomainFitOutcome {
  DomainParameters parameters;
  double logLikelihood = 0;
  int iterations = 0;  // values reported, each more likely than the one before
  int steps = 0;       // expectation steps made
  bool converged = false;
  double lastChange = 0;
};

// Counts the bins of each class (after every chromosome's classes are in).
void countClassBins(DomainFitData& data);

// A start from the data: the background scale from the ratio of all counts
// to all levels, the foreground's parts four and 1.5 times it in equal
// shares, a size of 5, domains of 50 bins entered once in 1000 bins.
DomainParameters domainStart(const DomainFitData& data, DomainParameters settings);

DomainFitOutcome fitDomain(const DomainFitData& data, const DomainParameters& start, const DomainFitOptions& options,
                           const std::function<void(int, double)>& onIteration);

}  // namespace tessel
