// Count model of the fit.
#include "countfit.hpp"

namespace tessel {

namespace countfit {

double aboveCeilingLogLikelihood(const CountEmissionModel& model, const std::vector<ChromosomeClasses>& chromosomes) {
  double sum = 0, logFactorials = 0;
  int64_t bins = 0;
  for (const ChromosomeClasses& chromosome : chromosomes) {
    sum += chromosome.aboveCeilingSum;
    logFactorials += chromosome.aboveCeilingLogFactorials;
    bins += chromosome.aboveCeilingBins;
  }
  return model.aboveCeilingLogProbability(bins, sum, logFactorials);
}

CountRates maximise(const ExpectedCounts& counts, const std::vector<ChromosomeClasses>& chromosomes) {
  double weight[2] = {0, 0}, weighted[2] = {0, 0};
  for (int state = 0; state < 2; ++state)
    for (int32_t k = 0; k <= CountCeiling; ++k) {
      // Up to the ceiling the class number is the count itself, so k serves as both index and
      // value.
      weight[state] += counts.occupancy[state][static_cast<size_t>(k)];
      weighted[state] += counts.occupancy[state][static_cast<size_t>(k)] * k;
    }
  // This class has no single count to multiply by, so its weight is added here and its counts come
  // whole from the chromosomes' sums, as certain foreground.
  weight[1] += counts.occupancy[1][CountEmissionModel::AboveCeilingClass];
  for (const ChromosomeClasses& chromosome : chromosomes) weighted[1] += chromosome.aboveCeilingSum;
  CountRates rates;
  // Weight 3 on count 0 and 1 on count 4 give a rate of 1. A state without weight gives 0/0, which
  // requireFitDomain refuses.
  rates.background = weighted[0] / weight[0];
  rates.foreground = weighted[1] / weight[1];
  return rates;
}

}  // namespace countfit

}  // namespace tessel
