// The run of the fitted model over every chromosome: each chromosome's path
// (the most probable, or one drawn from the posterior), each bin's exact
// posterior of the set a run reports (the conditions differ, or the one
// condition is in a domain), and the regions: the runs of the path's states
// that are gained or lost (two conditions) or foreground (one), each with
// the exact probability that it differs as the path says somewhere in it,
// 1 - P(no bin of it does), and its log2 fold change of the normalised reads.
#pragma once

#include "contrastinput.hpp"
#include "contrastmodel.hpp"
#include "numerics.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessel {

struct CalledRegion {
  size_t chromosome = 0;  // its index in the input's chromosomes
  int32_t first = 0;      // bins
  int32_t last = 0;
  int direction = 0;      // +1 gained in the second condition, -1 lost, 0 a condition's domain
  double logNone = 0;     // ln P(no bin of it in its set)
  double foldChange = 0;  // log2, second over first (one condition: over its background)
  double falseShare() const;  // 1 - P, from logNone
};

struct ContrastCalls {
  std::vector<CalledRegion> regions;       // chromosome by chromosome, in bin order
  std::vector<std::vector<float>> binProbabilities;  // a chromosome each
  double logLikelihood = 0;
};

// Sampled paths draw from the generator seeded before, chromosome after
// chromosome in the input's order.
ContrastCalls callContrast(const ContrastInput& input, const ContrastValues& values, bool posterior);

// The Bayesian FDR of each region (in the order given): the mean of 1 - P
// over the regions at least as probable, ties taken together.
std::vector<double> bayesianFdr(const std::vector<CalledRegion>& regions);

}  // namespace tessel
