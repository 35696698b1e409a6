// The difference model of tesselminus as the fit sees it: its value classes
// and their probabilities from the program's own tables (0 and below certain
// background, from the table size up certain foreground, the differences
// between weighed as the program weighs them), and the three rates of the
// maximisation step found numerically.
#pragma once

#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "fitmodel.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessel {

namespace differencefit {

// The expected log-likelihood of the classes under the posteriors: each state's
// occupancy of every class times the class's log probability under the model.
double expectedLogLikelihood(const ExpectedCounts& counts, const DifferenceEmissionModel& model);

// Rates at least as likely as current under the expected counts: the
// background rate, then the two foreground rates, each search on the whole
// expected log-likelihood.
DifferenceRates maximise(const ExpectedCounts& counts, const DifferenceRates& current);

}  // namespace differencefit

// The difference model as the Baum-Welch loop asks for it.
struct DifferenceFit {
  using Rates = DifferenceRates;
  using Emission = DifferenceEmissionModel;
  static constexpr int ClassCount = Emission::ClassCount;
  static constexpr int AboveCeilingClass = -1;  // every class has its probability in the table
  static double extraLogLikelihood(const Emission&, const std::vector<ChromosomeClasses>&) { return 0.0; }
  static Rates maximise(const ExpectedCounts& counts, const Rates& current, const std::vector<ChromosomeClasses>&) {
    return differencefit::maximise(counts, current);
  }
  static std::vector<std::pair<std::string, double>> namedRates(const Rates& rates) {
    return {{"first foreground rate", rates.first},
            {"second foreground rate", rates.second},
            {"background rate", rates.background}};
  }
};

}  // namespace tessel
