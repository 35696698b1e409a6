// Count emission model.
#include "countmodel.hpp"

#include "console.hpp"
#include "numerics.hpp"

#include <cfloat>
#include <cmath>

namespace tessel {

namespace {

// The pair of the two Poisson log-probabilities of one count.
EmissionPair pairOf(double lb, double lf) {
  const double pb = std::exp(lb);
  const double pf = std::exp(lf);
  double w0;
  if (pb + pf == 0) {
    // Both probabilities underflow: their ratio still follows from the logarithms.
    w0 = 1 / (1 + std::exp(lf - lb));
  } else {
    w0 = pb / (pb + pf);
  }
  return makePair(w0, 1 - w0);
}

// ln(pb + pf), in log space where the sum falls below the normal doubles.
double logTotalOf(double lb, double lf) {
  const double total = std::exp(lb) + std::exp(lf);
  if (total >= DBL_MIN) return std::log(total);
  return logSum(lb, lf);
}

}  // namespace

std::string negativeCountLine(int32_t count, int32_t bin) {
  return "Negative count " + formatNumber(int64_t{count}) + " at bin " + formatNumber(int64_t{bin});
}

CountEmissionModel::CountEmissionModel(const CountRates& rates) : foregroundRate_(rates.foreground) {
  // The pair depends on the count alone: weigh each count once.
  double lb[TabulatedCounts], lf[TabulatedCounts];
  logPoissonTable(rates.background, TabulatedCounts, lb);
  logPoissonTable(rates.foreground, TabulatedCounts, lf);
  pairs_[0] = CertainBackground;
  logTotals_[0] = lb[0];
  pairs_[AboveCeilingClass] = CertainForeground;
  logTotals_[AboveCeilingClass] = 0.0;
  double foregroundWithin = std::exp(lf[0]);
  for (int32_t count = 1; count <= CountCeiling; ++count) {
    pairs_[count] = pairOf(lb[count], lf[count]);
    logTotals_[count] = logTotalOf(lb[count], lf[count]);
    foregroundWithin += std::exp(lf[count]);
  }
  foregroundBeyond_ = std::max(0.0, 1 - foregroundWithin);
}

double CountEmissionModel::aboveCeilingLogProbability(int64_t counts, double sum, double logFactorials) const {
  if (counts == 0) return 0.0;
  return (sum * std::log(foregroundRate_) - static_cast<double>(counts) * foregroundRate_) - logFactorials;
}

EmissionPair CountEmissionModel::weigh(int32_t count, double lambdaForeground, double lambdaBackground) {
  return pairOf(logPoisson(count, lambdaBackground), logPoisson(count, lambdaForeground));
}

}  // namespace tessel
