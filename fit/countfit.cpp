// Count model of the fit.
#include "countfit.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tessel {

namespace {

// ln(pb + pf), in log space where the sum falls below the normal doubles.
double logTotalOf(double lb, double lf) {
  // Far from both rates the two exponentials underflow: with lb and lf both -800 the sum is 0 and
  // its logarithm minus infinity, while logSum gives about -799.31. Subnormal sums have already
  // lost digits, so they take that way too.
  const double total = std::exp(lb) + std::exp(lf);
  if (total >= DBL_MIN) return std::log(total);
  return logSum(lb, lf);
}

}  // namespace

std::vector<double> countClassLogTotals(const CountRates& rates) {
  double lb[TabulatedCounts], lf[TabulatedCounts];
  logPoissonTable(rates.background, TabulatedCounts, lb);
  logPoissonTable(rates.foreground, TabulatedCounts, lf);
  std::vector<double> totals(CountFit::ClassCount);
  // A count of 0 takes the background's term alone, not the sum of both states.
  totals[0] = lb[0];
  // One class holds many different counts here, so no single total fits it; classTable adds these
  // bins' likelihood through leftOutLogLikelihood instead.
  totals[CountEmissionModel::AboveCeilingClass] = 0.0;
  for (int32_t count = 1; count <= CountCeiling; ++count) totals[static_cast<size_t>(count)] = logTotalOf(lb[count], lf[count]);
  return totals;
}

// The sum of y ln(rate) - rate - ln(y!) over the bins, from totals alone: two bins of 300 and 400
// give 700 ln(rate) - 2 rate - (ln 300! + ln 400!). Without bins it returns early, since a rate of
// 0 would make 0 times minus infinity, not a number.
double aboveCeilingLogProbability(double foregroundRate, const AboveCeiling& above) {
  if (above.bins == 0) return 0.0;
  return (above.sum * std::log(foregroundRate) - static_cast<double>(above.bins) * foregroundRate) - above.logFactorials;
}

void CountFit::addChromosome(const BinValueArray& counts) {
  std::vector<ClassIndex> classes(static_cast<size_t>(counts.size()));
  AboveCeiling above;
  for (int32_t bin = 0; bin < counts.size(); ++bin) {
    const int c = CountEmissionModel::classOf(counts[bin]);
    classes[static_cast<size_t>(bin)] = static_cast<ClassIndex>(c);
    // Bin 0 is never weighed.
    if (c == CountEmissionModel::AboveCeilingClass && bin > 0) {
      above.sum += counts[bin];
      // ln(y!) does not depend on the rates, so it is taken once here and not at every expectation
      // step.
      above.logFactorials += gammaln(static_cast<double>(counts[bin]) + 1);
      ++above.bins;
    }
  }
  chains_.add(std::move(classes), ClassCount);
  aboveCeiling_.push_back(above);
}

ClassTable CountFit::classTable(const Values& values) const {
  const CountEmissionModel emission(values.rates);
  ClassTable table;
  table.weights.resize(ClassCount);
  for (int c = 0; c < ClassCount; ++c) table.weights[static_cast<size_t>(c)] = {{emission.pairFor(c).w0, emission.pairFor(c).w1}};
  table.logTotals = countClassLogTotals(values.rates);
  AboveCeiling above;
  for (const AboveCeiling& chromosome : aboveCeiling_) {
    above.sum += chromosome.sum;
    above.logFactorials += chromosome.logFactorials;
    above.bins += chromosome.bins;
  }
  table.leftOutLogLikelihood = aboveCeilingLogProbability(values.rates.foreground, above);
  return table;
}

// Each rate is a mean of counts weighed by the state's occupancy: weights 0.5 at count 2 and 1 at
// count 4 give 5 / 1.5 = 3.33. A state without any weight gives 0 / 0; FitSteps::next puts the
// result through checks before a step uses it.
CountFit::Values CountFit::maximise(const ExpectedCounts& counts, const Values&) const {
  double weight[2] = {0, 0}, weighted[2] = {0, 0};
  for (int state = 0; state < 2; ++state)
    for (int32_t k = 0; k <= CountCeiling; ++k) {
      weight[state] += counts.occupancy[state][static_cast<size_t>(k)];
      weighted[state] += counts.occupancy[state][static_cast<size_t>(k)] * k;
    }
  // Bins above the ceiling count for the foreground only. Their counts enter the sum whole, which
  // agrees with this occupancy when each weighed bin there has foreground posterior 1.
  weight[1] += counts.occupancy[1][CountEmissionModel::AboveCeilingClass];
  for (const AboveCeiling& chromosome : aboveCeiling_) weighted[1] += chromosome.sum;
  Values next;
  next.rates.background = weighted[0] / weight[0];
  next.rates.foreground = weighted[1] / weight[1];
  next.chain = cappedChain(counts);
  return next;
}

FittedChecks CountFit::checks(const Values& values) {
  FittedChecks checks{{"the fitted background rate", values.rates.background, ValueDomain::Rate},
                      {"the fitted foreground rate", values.rates.foreground, ValueDomain::Rate}};
  for (FittedCheck& check : chainChecks(values.chain.enter, values.chain.stay, "stretch")) checks.push_back(std::move(check));
  return checks;
}

// One minus the Poisson probabilities of 0 to CountCeiling; rounding can carry their sum just past
// 1, hence the floor at 0.
double CountFit::foregroundBeyondTable(const CountRates& rates) {
  double lf[TabulatedCounts];
  logPoissonTable(rates.foreground, TabulatedCounts, lf);
  double within = std::exp(lf[0]);
  for (int32_t count = 1; count <= CountCeiling; ++count) within += std::exp(lf[count]);
  return std::max(0.0, 1 - within);
}

}  // namespace tessel
