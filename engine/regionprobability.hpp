// The probability that a whole region is foreground: the regions are the
// maximal runs of state 1 of a run's path, and each gets the probability, given
// all the data, that every one of its bins is in state 1 - exact from the
// backward pass, or as the share of further sampled paths.
#pragma once

#include "binarray.hpp"
#include "posterior.hpp"
#include "transition.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace tessel {

struct Region {
  int32_t first;
  int32_t last;
  double logProbability;  // ln P(bins first..last all in state 1)
};

using RegionList = std::vector<Region>;

// Whether a run weighs its regions at all, and how many sampled paths weigh
// them, the first one included.
struct RegionWeighing {
  bool wanted = false;
  int32_t paths = 1;
};

// The maximal runs of state 1, in bin order, each with probability 1 until
// something weighs it.
RegionList foregroundRuns(const StateArray& states);

// Sums, for every region, ln P(first bin in state 1) and ln P(bin in state 1 |
// the bin before in state 1) of each later bin: by the chain's Markov property
// their sum is the region's log probability. Takes the bins from the last down,
// as the backward pass hands them over.
class RegionPosteriorSum {
 public:
  explicit RegionPosteriorSum(RegionList& regions) : regions_(regions), current_(regions.size()) {}

  void operator()(int32_t bin, const BinPosterior& posterior) {
    if (current_ == 0 || bin > regions_[current_ - 1].last) return;
    Region& region = regions_[current_ - 1];
    if (bin > region.first) {
      region.logProbability += posterior.logStay;
    } else {
      region.logProbability += posterior.logForeground;
      --current_;
    }
  }

 private:
  RegionList& regions_;
  size_t current_;  // one past the region the next bins belong to
};

// Draws count further paths backwards from the forward log-odds, each bin as
// the sampler draws it, with the generator continuing its stream, and sets
// each region's probability to the share of all count + 1 paths (the first one
// included, in which every region is foreground) in which all its bins are in
// state 1.
void shareOfFurtherPaths(const TransitionTable& T, const double* logOdds, int32_t binCount, int32_t count,
                         RegionList& regions, int32_t* s1, int32_t* s2, int32_t* s3);

// The Bayesian false discovery rate of each of n regions, in their order: the
// mean share of being false (1 - P) over the regions at least as probable as
// it, ties taken together. key(k) ranks region k, most probable lowest (its
// 1 - P, or the logarithm of it); share(k) is its 1 - P.
template <class Key, class Share>
std::vector<double> bayesianFdr(size_t n, const Key& key, const Share& share) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  std::vector<double> rates(n);
  double sum = 0;
  for (size_t i = 0; i < n;) {
    size_t end = i;
    while (end < n && key(order[end]) == key(order[i])) sum += share(order[end++]);
    const double rate = sum / static_cast<double>(end);
    for (; i < end; ++i) rates[order[i]] = rate;
  }
  return rates;
}

}  // namespace tessel
