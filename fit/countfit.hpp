// The count model of tessel as the fit weighs it: its value classes (every
// count from 0 to the ceiling, then one for all above) weighed by the
// program's own pairs (0 certain background, above the ceiling certain
// foreground), each class's total from the two Poisson probabilities, the
// counts above the ceiling by their foreground probability apart; the two
// rates of the maximisation step in closed form.
#pragma once

#include "baumwelch.hpp"
#include "binarray.hpp"
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "fitmodel.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

// What the classes leave out of one chromosome's counts: those above the
// ceiling, which one class holds.
struct AboveCeiling {
  double sum = 0;            // of the counts
  double logFactorials = 0;  // of ln k! over them
  int64_t bins = 0;
};

class CountFit : public CappedChainFit<CountRates> {
 public:
  static constexpr int ClassCount = CountEmissionModel::ClassCount;

  using CappedChainFit::CappedChainFit;

  // Adds a chromosome's counts, as CountRule accepts them.
  void addChromosome(const BinValueArray& counts);

  int classCount() const { return ClassCount; }
  const std::vector<AboveCeiling>& aboveCeiling() const { return aboveCeiling_; }

  ClassTable classTable(const Values& values) const;
  // The posterior-weighted means of the counts in each state, and the chain.
  Values maximise(const ExpectedCounts& counts, const Values& values) const;
  static FittedChecks checks(const Values& values);

  // The foreground's probability of a count above the ceiling: mostly there,
  // the foreground lies where the table no longer weighs.
  static double foregroundBeyondTable(const CountRates& rates);

 private:
  std::vector<AboveCeiling> aboveCeiling_;  // one a chromosome
};

// ln of each class's total under the rates: pb + pf of the count, the
// factor that makes its pair probabilities; ln pb for 0, certainly
// background, and 0 for the class above the ceiling, whose counts have their
// foreground probabilities apart (aboveCeilingLogProbability).
std::vector<double> countClassLogTotals(const CountRates& rates);

// ln of the foreground probabilities of the counts above the ceiling, from
// how many there are, their sum and the sum of their ln k!.
double aboveCeilingLogProbability(double foregroundRate, const AboveCeiling& above);

}  // namespace tessel
