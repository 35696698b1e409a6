// The count model of tessel as the fit sees it: every count weighed as tessel
// weighs it (0 certain background, above the ceiling certain foreground, the
// counts between by the two Poisson rates), and the two rates of the
// maximisation step in closed form.
#pragma once

#include "countmodel.hpp"
#include "countparameters.hpp"
#include "fitmodel.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessel {


namespace countfit {

// Classes 0 .. CountCeiling are the counts, the last one every count above it.
inline constexpr int ClassCount = CountCeiling + 2;
inline int classOf(int32_t count) { return count > CountCeiling ? CountCeiling + 1 : count; }

// The scaled weights of every class and the logarithm of each class's scale.
void weigh(const CountRates& rates, ClassWeights* weights, double* logScale);

// The log-likelihood of the counts above the ceiling, which one class holds.
double aboveCeilingLogLikelihood(const CountRates& rates, const std::vector<ChromosomeClasses>& chromosomes);

// The rates that maximise the expected log-likelihood: the posterior-weighted
// means of the counts in each state.
CountRates maximise(const ExpectedCounts& counts, const std::vector<ChromosomeClasses>& chromosomes);

}  // namespace countfit

// The count model as the Baum-Welch loop asks for it.
struct CountFit {
  using Rates = CountRates;
  static constexpr int ClassCount = countfit::ClassCount;
  static constexpr int AboveCeilingClass = CountCeiling + 1;
  static void weigh(const Rates& rates, ClassWeights* weights, double* logScale) {
    countfit::weigh(rates, weights, logScale);
  }
  static double extraLogLikelihood(const Rates& rates, const std::vector<ChromosomeClasses>& chromosomes) {
    return countfit::aboveCeilingLogLikelihood(rates, chromosomes);
  }
  static Rates maximise(const ExpectedCounts& counts, const Rates&, const std::vector<ChromosomeClasses>& chromosomes) {
    return countfit::maximise(counts, chromosomes);
  }
  static std::vector<std::pair<std::string, double>> namedRates(const Rates& rates) {
    return {{"background rate", rates.background}, {"foreground rate", rates.foreground}};
  }
};

}  // namespace tessel
