// The backward pass of the chain of many states: posteriors of state sets,
// of every state, and of intervals.
#include "chainposterior.hpp"

#include "chainsteps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tessel {

namespace {

// The states of a set, in ascending order.
std::vector<int> statesOf(StateMask mask, int K) {
  std::vector<int> states;
  for (int x = 0; x < K; ++x)
    if (mask.contains(x)) states.push_back(x);
  return states;
}

// The backward values of the data of an interval from bin i on, with every
// bin of it from there in one state set: the backward values of the whole
// chain restricted to the set, carried back with the same normalisers, and
// multiplied by 2^600 (an exact power of two, counted in exponent) whenever
// their sum falls below 2^-600.
struct RestrictedBackward {
  size_t interval;
  StateMask mask;
  StateValues beta;
  int64_t exponent = 0;
  bool impossible = false;

  // Keeps the states of the set.
  void restrict(int K) {
    double sum = 0;
    for (int x = 0; x < K; ++x) {
      if (!mask.contains(x)) beta[static_cast<size_t>(x)] = 0;
      sum += beta[static_cast<size_t>(x)];
    }
    if (sum == 0) {
      impossible = true;
    } else if (sum < 0x1p-600) {
      for (int x = 0; x < K; ++x) beta[static_cast<size_t>(x)] = std::ldexp(beta[static_cast<size_t>(x)], 600);
      exponent -= 600;
    }
  }

  // What the next bin carried back, normalised as the whole chain's.
  void normalise(const double* alpha, double sum, int K) {
    for (int x = 0; x < K; ++x)
      if (alpha[x] == 0) beta[static_cast<size_t>(x)] = 0;
    divideBySum(beta.data(), beta.data(), K, sum);
    restrict(K);
  }

  // ln of sum alpha beta over the whole chain's sum, denominator.
  double logProbability(const double* alpha, double denominator, int K) const {
    if (impossible) return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int x = 0; x < K; ++x) sum += alpha[x] * beta[static_cast<size_t>(x)];
    int64_t e = exponent;
    if (sum < 0x1p-900) {  // forward values too small to keep their product
      sum = 0;
      for (int x = 0; x < K; ++x) sum += std::ldexp(alpha[x], 600) * beta[static_cast<size_t>(x)];
      e -= 600;
    }
    if (sum == 0) return -std::numeric_limits<double>::infinity();
    return std::log(sum / denominator) + static_cast<double>(e) * std::log(2.0);
  }
};

}  // namespace

double chainPosterior(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                      const ChainPosteriorRequest& request) {
  checkClasses(classes, chain, emissions);
  const int64_t L = static_cast<int64_t>(classes.size());
  const int K = chain.states();
  for (const MaskProbabilities& m : request.masks) requireSetArrayBins(m.probabilities.size(), classes.size());
  std::vector<ChainInterval> none;
  std::vector<ChainInterval>& intervals = request.intervals != nullptr ? *request.intervals : none;
  for (const ChainInterval& interval : intervals)
    if (interval.first < 0 || interval.last < interval.first || interval.last >= L)
      throw std::invalid_argument("interval " + std::to_string(interval.first) + "-" + std::to_string(interval.last) +
                                  " lies outside the " + std::to_string(L) + " bins");
  if (L == 0) return 0;

  ForwardStorage storage;
  ForwardBlocks forward(chain, emissions, request.checkpointBins, storage);
  const double logLikelihood = withBinScales(forward.run(classes.data(), 0, L, -1), classes, emissions);

  std::vector<std::vector<int>> maskStates;
  for (const MaskProbabilities& m : request.masks) maskStates.push_back(statesOf(m.mask, K));
  // The intervals by their last bin, the latest first, as the pass meets them.
  std::vector<size_t> byLast(intervals.size());
  for (size_t r = 0; r < byLast.size(); ++r) byLast[r] = r;
  std::stable_sort(byLast.begin(), byLast.end(), [&](size_t a, size_t b) { return intervals[a].last > intervals[b].last; });
  size_t nextInterval = 0;
  // Each interval's pair: every bin in its set, and none.
  std::vector<RestrictedBackward> active;

  const ChainSteps& steps = forward.steps();
  // At the top of each bin: what the bin after carried back (all 1 after the
  // last bin); then the bin's backward values.
  StateValues beta, weighed, posterior;
  for (int x = 0; x < K; ++x) beta[static_cast<size_t>(x)] = 1;
  for (int64_t b = forward.blockCount(); b-- > 0;) {
    const double* block = forward.block(b);
    const int64_t first = forward.blockFirst(b);
    for (int64_t i = forward.blockEnd(b); i-- > first;) {
      const double* alpha = block + (i - first) * K;
      const double sum = keepAllowed(alpha, beta.data(), K, i, classes[static_cast<size_t>(i)]);
      for (RestrictedBackward& restricted : active)
        if (!restricted.impossible) restricted.normalise(alpha, sum, K);
      while (nextInterval < byLast.size() && intervals[byLast[nextInterval]].last == i) {
        const size_t r = byLast[nextInterval++];
        for (StateMask mask : {intervals[r].mask, chain.complement(intervals[r].mask)}) {
          RestrictedBackward restricted{r, mask, beta};
          restricted.restrict(K);
          active.push_back(restricted);
        }
      }

      const double denominator =
          posteriorWeights(alpha, beta.data(), posterior.data(), K, i, classes[static_cast<size_t>(i)]);
      for (size_t m = 0; m < maskStates.size(); ++m) {
        double inSet = 0;
        for (int x : maskStates[m]) inSet += posterior[static_cast<size_t>(x)];
        request.masks[m].probabilities[static_cast<size_t>(i)] = inSet / denominator;
      }
      for (size_t a = 0; a < active.size();) {
        const RestrictedBackward& restricted = active[a];
        if (intervals[restricted.interval].first != i) {
          ++a;
          continue;
        }
        const double logP = restricted.logProbability(alpha, denominator, K);
        ChainInterval& interval = intervals[restricted.interval];
        (restricted.mask == interval.mask ? interval.logAll : interval.logNone) = logP;
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(a));
      }
      if (request.eachBin) {
        divideBySum(posterior.data(), posterior.data(), K, denominator);
        request.eachBin(static_cast<int32_t>(i), std::span<const double>(posterior.data(), static_cast<size_t>(K)));
      }
      if (i == 0) break;
      // What bin i carries back to bin i - 1.
      const double* weights = emissions.weightsOf(classes[static_cast<size_t>(i)]);
      for (int x = 0; x < K; ++x) weighed[static_cast<size_t>(x)] = weights[x] * beta[static_cast<size_t>(x)];
      steps.backward(weighed.data(), beta.data());
      for (RestrictedBackward& restricted : active) {
        if (restricted.impossible) continue;
        for (int x = 0; x < K; ++x) weighed[static_cast<size_t>(x)] = weights[x] * restricted.beta[static_cast<size_t>(x)];
        steps.backward(weighed.data(), restricted.beta.data());
      }
    }
  }
  return logLikelihood;
}

}  // namespace tessel
