// The difference model of tesselminus as the fit weighs it: its value classes
// (0 and every negative difference, 1 to 99, then one for all from the table
// size up) weighed by the program's own pairs from its two tables, each
// class's total from the same distributions; the three rates of the
// maximisation step found numerically.
#pragma once

#include "baumwelch.hpp"
#include "binarray.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "fitmodel.hpp"

#include <array>
#include <cstdint>

namespace tessel {

class DifferenceFit : public CappedChainFit<DifferenceRates> {
 public:
  static constexpr int ClassCount = DifferenceEmissionModel::ClassCount;

  using CappedChainFit::CappedChainFit;

  void addChromosome(const BinValueArray& differences);

  int classCount() const { return ClassCount; }

  ClassTable classTable(const Values& values) const;
  // Rates at least as likely as the current ones under the expected counts:
  // the background rate, then the two foreground rates, each search on the
  // whole expected log-likelihood; and the chain.
  Values maximise(const ExpectedCounts& counts, const Values& values) const;
  static FittedChecks checks(const Values& values);

  // The foreground's probability of a first count beyond the tables: mostly
  // there, the foreground lies where the tables no longer weigh.
  static double foregroundBeyondTables(const DifferenceRates& rates);
};

using DifferenceClassValues = std::array<double, DifferenceEmissionModel::ClassCount>;

// ln of each class's total: the sum of its two entries, so that the class's
// pair weights are its probabilities. 0 and below, certainly background, have
// the background's probability of a difference of 0 or below (entry 0 and, by
// the symmetry of its two counts, the entries 1 to 99 once more); the table's
// end, certainly foreground, the foreground's probability of a first count
// beyond the tables. Neither state's classes sum to more than 1: what they
// leave (the foreground's differences of 0 and below, the background's counts
// beyond the tables) no class holds.
DifferenceClassValues differenceClassLogTotals(const DifferenceDistribution& background,
                                               const DifferenceDistribution& foreground);

// The expected log-likelihood of the classes under the posteriors: each
// state's occupancy of every class times ln P(class | state), the class's
// weight for the state times its total.
double expectedLogLikelihood(const ExpectedCounts& counts, const DifferenceDistribution& background,
                             const DifferenceDistribution& foreground);

}  // namespace tessel
