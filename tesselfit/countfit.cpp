// Count model of the fit.
#include "countfit.hpp"

#include "numerics.hpp"

#include <cmath>
#include <limits>

namespace tessel {

namespace countfit {

void weigh(const CountRates& rates, ClassWeights* weights, double* logScale) {
  // A count of 0 can only be background: its weight is the background
  // probability alone.
  weights[0] = {{1.0, 0.0}};
  logScale[0] = logPoisson(0, rates.background);
  for (int32_t k = 1; k <= CountCeiling; ++k) {
    const double lb = logPoisson(k, rates.background), lf = logPoisson(k, rates.foreground);
    const double top = std::max(lb, lf);
    weights[k] = {{std::exp(lb - top), std::exp(lf - top)}};
    logScale[k] = top;
  }
  // Above the ceiling only the foreground: its probabilities are summed apart.
  weights[CountCeiling + 1] = {{0.0, 1.0}};
  logScale[CountCeiling + 1] = 0.0;
}

double aboveCeilingLogLikelihood(const CountRates& rates, const std::vector<ChromosomeClasses>& chromosomes) {
  double sum = 0, logFactorials = 0;
  int64_t bins = 0;
  for (const ChromosomeClasses& chromosome : chromosomes) {
    sum += chromosome.aboveCeilingSum;
    logFactorials += chromosome.aboveCeilingLogFactorials;
    bins += chromosome.aboveCeilingBins;
  }
  if (bins == 0) return 0.0;
  return (sum * std::log(rates.foreground) - static_cast<double>(bins) * rates.foreground) - logFactorials;
}

CountRates maximise(const ExpectedCounts& counts, const std::vector<ChromosomeClasses>& chromosomes) {
  double weight[2] = {0, 0}, weighted[2] = {0, 0};
  for (int state = 0; state < 2; ++state)
    for (int32_t k = 0; k <= CountCeiling; ++k) {
      weight[state] += counts.occupancy[state][k];
      weighted[state] += counts.occupancy[state][k] * k;
    }
  weight[1] += counts.occupancy[1][CountCeiling + 1];
  for (const ChromosomeClasses& chromosome : chromosomes) weighted[1] += chromosome.aboveCeilingSum;
  CountRates rates;
  rates.background = weighted[0] / weight[0];
  rates.foreground = weighted[1] / weight[1];
  return rates;
}

}  // namespace countfit

}  // namespace tessel
