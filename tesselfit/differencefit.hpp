// The difference model of tesselminus as the fit sees it: its value rules (0
// and below certain background, from the table size up certain foreground, the
// differences between weighed), each state's distribution of the difference of
// two Poisson counts (the tables' entries, without their cut at a first count
// of 99), the foreground's truncated to the weighed differences, and the three
// rates of the maximisation step found numerically.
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

// Class v + LowestDifference for the difference v: from -99 (and below) to 0,
// 1 to 99 weighed, then one class for the table size and above.
inline constexpr int32_t LowestDifference = -(DifferenceTableSize - 1);
inline constexpr int ClassCount = DifferenceTableSize - LowestDifference + 1;
inline int classOf(int32_t difference) {
  if (difference < LowestDifference) return 0;
  if (difference > DifferenceTableSize) return ClassCount - 1;
  return difference - LowestDifference;
}
inline int32_t differenceOf(int classIndex) { return classIndex + LowestDifference; }

// The scaled weights of every class and the logarithm of each class's scale:
// the background weighs a difference v <= 0 as its probability of -v (the
// background distribution is symmetric), the foreground the differences 1 to
// 99 by their probabilities over the sum of them.
void weigh(const DifferenceRates& rates, ClassWeights* weights, double* logScale);

// Rates at least as likely as current under the expected counts: the
// background rate over every difference up to 99, the two foreground rates
// over the differences 1 to 99 with the foreground truncated to them.
DifferenceRates maximise(const ExpectedCounts& counts, const DifferenceRates& current);

}  // namespace differencefit

// The difference model as the Baum-Welch loop asks for it.
struct DifferenceFit {
  using Rates = DifferenceRates;
  static constexpr int ClassCount = differencefit::ClassCount;
  static void weigh(const Rates& rates, ClassWeights* weights, double* logScale) {
    differencefit::weigh(rates, weights, logScale);
  }
  static double extraLogLikelihood(const Rates&, const std::vector<ChromosomeClasses>&) { return 0.0; }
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
