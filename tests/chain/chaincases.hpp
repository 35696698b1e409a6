// Chains of many states for the tests: random factor chains and class tables
// from a seed, and the sums over every path of a tiny chain.
#pragma once

#include "chaincounts.hpp"
#include "classemissions.hpp"
#include "statechain.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace chaintest {

using namespace tessel;

// A factor chain of n states whose rows are random, some entries exactly 0
// (each row keeps its diagonal) when sparse.
inline FactorChain randomFactor(int n, std::mt19937& random, bool sparse) {
  std::uniform_real_distribution<double> uniform(0.05, 1.0);
  FactorChain factor{n, std::vector<double>(static_cast<size_t>(n * n))};
  for (int a = 0; a < n; ++a) {
    double sum = 0;
    for (int b = 0; b < n; ++b) {
      double t = uniform(random);
      if (sparse && a != b && (a + 2 * b) % 3 == 0) t = 0;
      if (a == b) t += 1.5;  // chains that stay, as domains and noise levels do
      factor.transitions[static_cast<size_t>(a * n + b)] = t;
      sum += t;
    }
    for (int b = 0; b < n; ++b) factor.transitions[static_cast<size_t>(a * n + b)] /= sum;
  }
  return factor;
}

inline StateChain randomChain(const std::vector<int>& factorStates, uint32_t seed, bool sparse = false) {
  std::mt19937 random(seed);
  std::vector<FactorChain> factors;
  int K = 1;
  for (int n : factorStates) factors.push_back(randomFactor(n, random, sparse)), K *= n;
  std::uniform_real_distribution<double> uniform(0.1, 1.0);
  std::vector<double> start(static_cast<size_t>(K));
  double sum = 0;
  for (double& p : start) sum += (p = uniform(random));
  for (double& p : start) p /= sum;
  return StateChain(std::move(start), std::move(factors));
}

// classes random classes: class 0 weighs every state 1 (a bin without data),
// every third class rules some states out (a weight of exactly 0), the rest
// weigh every state; scales of e^-1 to e^-5.
inline ClassEmissions randomClasses(int K, int classes, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  ClassEmissions emissions(K);
  emissions.addUnweighed();
  for (int c = 1; c < classes; ++c) {
    std::vector<double> weights(static_cast<size_t>(K));
    double largest = 0;
    for (int x = 0; x < K; ++x) {
      double w = 0.02 + uniform(random);
      if (c % 3 == 0 && (x + c) % 4 == 1) w = 0;
      weights[static_cast<size_t>(x)] = w;
      largest = std::max(largest, w);
    }
    for (double& w : weights) w /= largest;
    emissions.addScaled(weights, -1 - 4 * uniform(random));
  }
  return emissions;
}

inline std::vector<int32_t> randomClassesOfBins(int64_t bins, int classes, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> uniform(0, classes - 1);
  std::vector<int32_t> classOf(static_cast<size_t>(bins));
  for (int32_t& c : classOf) c = uniform(random);
  return classOf;
}

// What every path of a tiny chain sums to, in long double.
struct PathSums {
  double logLikelihood = 0;
  std::vector<std::vector<double>> posterior;  // [bin][state]
  std::vector<int32_t> best;                   // the most probable path
  double bestLogProbability = -std::numeric_limits<double>::infinity();
  double secondLogProbability = -std::numeric_limits<double>::infinity();  // of the next best path
  std::vector<double> occupancy;                // [class * K + state]
  std::vector<double> start;
  std::vector<std::vector<double>> transitions;  // [factor][from * K_f + to]
  // P(bins first .. last all in the set) of every interval, by [first][last].
  std::vector<std::vector<double>> allIn, noneIn;
};

// Every path of the chain over the bins' classes; the intervals weighed for mask.
inline PathSums sumOverPaths(const StateChain& chain, const ClassEmissions& emissions,
                             const std::vector<int32_t>& classOf, StateMask mask) {
  const int K = chain.states();
  const size_t L = classOf.size();
  size_t paths = 1;
  for (size_t i = 0; i < L; ++i) paths *= static_cast<size_t>(K);
  long double total = 0;
  std::vector<std::vector<long double>> posterior(L, std::vector<long double>(static_cast<size_t>(K)));
  std::vector<long double> occupancy(static_cast<size_t>(emissions.classCount() * K)), start(static_cast<size_t>(K));
  std::vector<std::vector<long double>> transitions;
  for (int f = 0; f < chain.factorCount(); ++f)
    transitions.emplace_back(static_cast<size_t>(chain.factor(f).states * chain.factor(f).states));
  std::vector<std::vector<long double>> allIn(L, std::vector<long double>(L)), noneIn(L, std::vector<long double>(L));
  PathSums sums;
  std::vector<int32_t> path(L);
  for (size_t code = 0; code < paths; ++code) {
    size_t rest = code;
    for (size_t i = 0; i < L; ++i) path[i] = static_cast<int32_t>(rest % static_cast<size_t>(K)), rest /= static_cast<size_t>(K);
    long double p = chain.start()[static_cast<size_t>(path[0])];
    for (size_t i = 0; i < L; ++i) {
      if (i > 0) p *= chain.transition(path[i - 1], path[i]);
      p *= emissions.weightsOf(classOf[i])[path[i]];
    }
    if (p == 0) continue;
    total += p;
    const double logP = std::log(static_cast<double>(p));
    if (logP > sums.bestLogProbability) {
      sums.secondLogProbability = sums.bestLogProbability;
      sums.bestLogProbability = logP;
      sums.best = path;
    } else if (logP > sums.secondLogProbability) {
      sums.secondLogProbability = logP;
    }
    for (size_t i = 0; i < L; ++i) {
      posterior[i][static_cast<size_t>(path[i])] += p;
      occupancy[static_cast<size_t>(classOf[i] * K + path[i])] += p;
      if (i > 0)
        for (int f = 0; f < chain.factorCount(); ++f) {
          const int n = chain.factor(f).states;
          transitions[static_cast<size_t>(f)][static_cast<size_t>(chain.factorState(path[i - 1], f) * n +
                                                                  chain.factorState(path[i], f))] += p;
        }
    }
    start[static_cast<size_t>(path[0])] += p;
    for (size_t first = 0; first < L; ++first) {
      bool all = true, none = true;
      for (size_t last = first; last < L; ++last) {
        all = all && mask.contains(path[last]);
        none = none && !mask.contains(path[last]);
        if (all) allIn[first][last] += p;
        if (none) noneIn[first][last] += p;
      }
    }
  }
  double logScales = 0;
  for (int32_t c : classOf) logScales += emissions.logScaleOf(c);
  sums.logLikelihood = static_cast<double>(std::log(total)) + logScales;
  sums.bestLogProbability += logScales;
  sums.secondLogProbability += logScales;
  const auto share = [&](long double v) { return static_cast<double>(v / total); };
  for (size_t i = 0; i < L; ++i) {
    sums.posterior.emplace_back();
    for (long double v : posterior[i]) sums.posterior.back().push_back(share(v));
  }
  for (long double v : occupancy) sums.occupancy.push_back(share(v));
  for (long double v : start) sums.start.push_back(share(v));
  for (const auto& factor : transitions) {
    sums.transitions.emplace_back();
    for (long double v : factor) sums.transitions.back().push_back(share(v));
  }
  for (size_t first = 0; first < L; ++first) {
    sums.allIn.emplace_back(), sums.noneIn.emplace_back();
    for (size_t last = 0; last < L; ++last) {
      sums.allIn.back().push_back(share(allIn[first][last]));
      sums.noneIn.back().push_back(share(noneIn[first][last]));
    }
  }
  return sums;
}

// Within 1e-12 of expected, relative where it is above 1 in size.
inline bool closeTo(double value, double expected, double tolerance = 1e-12) {
  if (value == expected) return true;
  return std::fabs(value - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

}  // namespace chaintest
