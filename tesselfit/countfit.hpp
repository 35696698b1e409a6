// The count model of tessel as the fit sees it: its value classes and their
// probabilities from the program's own table (0 certain background, above the
// ceiling certain foreground, the counts between weighed as the program weighs
// them), and the two rates of the maximisation step in closed form.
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

// The log-likelihood of the counts above the ceiling, which one class holds.
double aboveCeilingLogLikelihood(const CountEmissionModel& model, const std::vector<ChromosomeClasses>& chromosomes);

// The rates that maximise the expected log-likelihood: the posterior-weighted
// means of the counts in each state.
CountRates maximise(const ExpectedCounts& counts, const std::vector<ChromosomeClasses>& chromosomes);

}  // namespace countfit

// The count model as the Baum-Welch loop asks for it.
struct CountFit {
  using Rates = CountRates;
  using Emission = CountEmissionModel;
  static constexpr int ClassCount = Emission::ClassCount;
  static constexpr int AboveCeilingClass = Emission::AboveCeilingClass;
  static double extraLogLikelihood(const Emission& model, const std::vector<ChromosomeClasses>& chromosomes) {
    return countfit::aboveCeilingLogLikelihood(model, chromosomes);
  }
  static Rates maximise(const ExpectedCounts& counts, const Rates&, const std::vector<ChromosomeClasses>& chromosomes) {
    return countfit::maximise(counts, chromosomes);
  }
  static std::vector<std::pair<std::string, double>> namedRates(const Rates& rates) {
    return {{"background rate", rates.background}, {"foreground rate", rates.foreground}};
  }
};

}  // namespace tessel
