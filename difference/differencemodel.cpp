// Difference emission tables.
#include "differencemodel.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

DifferenceEmissionModel::DifferenceEmissionModel(double foregroundRateFirst, double foregroundRateSecond,
                                                 double backgroundRate)
    : foregroundRateFirst_(foregroundRateFirst),
      foregroundRateSecond_(foregroundRateSecond),
      backgroundRate_(backgroundRate) {}

namespace {

// ln of the sum over j of P(k + j | rateFirst) P(j | rateSecond), summed in log
// space for entries whose terms all underflow; minus infinity where even the
// logarithms of the terms overflow.
double logDifferenceEntry(int32_t k, double rateFirst, double rateSecond) {
  double terms[DifferenceTableSize] = {};
  const int32_t n = DifferenceTableSize - k;
  for (int32_t j = 0; j < n; ++j) terms[j] = logPoisson(k + j, rateFirst) + logPoisson(j, rateSecond);
  const double largest = *std::max_element(terms, terms + n);
  if (largest == -std::numeric_limits<double>::infinity()) return largest;
  double sum = 0.0;
  for (int32_t j = 0; j < n; ++j) sum += std::exp(terms[j] - largest);
  return largest + std::log(sum);
}

// Half the logarithm of the largest term of an entry: finite for rates whose
// term logarithms overflow, and for them the largest term decides the sum.
double halfLogLargestTerm(int32_t k, double rateFirst, double rateSecond) {
  double largest = -std::numeric_limits<double>::infinity();
  for (int32_t j = 0; j < DifferenceTableSize - k; ++j)
    largest = std::max(largest, logPoisson(k + j, rateFirst) / 2 + logPoisson(j, rateSecond) / 2);
  return largest;
}

}  // namespace

void DifferenceEmissionModel::prepare() {
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    poissonBackground_[k] = std::exp(logPoisson(k, backgroundRate_));
    poissonFirst_[k] = std::exp(logPoisson(k, foregroundRateFirst_));
    poissonSecond_[k] = std::exp(logPoisson(k, foregroundRateSecond_));
  }
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    double sum = 0.0;
    for (int32_t j = 0; j <= DifferenceTableSize - 1 - k; ++j) sum += poissonBackground_[k + j] * poissonBackground_[j];
    background_[k] = sum;
    sum = 0.0;
    for (int32_t j = 0; j <= DifferenceTableSize - 1 - k; ++j) sum += poissonFirst_[k + j] * poissonSecond_[j];
    foreground_[k] = sum;
  }
  pairs_[0] = CertainBackground;
  pairs_[DifferenceTableSize] = CertainForeground;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    double w0;
    if (background_[v] == 0 && foreground_[v] == 0) {
      // Both entries underflow: their ratio still follows from their logarithms.
      const double logBackground = logDifferenceEntry(v, backgroundRate_, backgroundRate_);
      const double logForeground = logDifferenceEntry(v, foregroundRateFirst_, foregroundRateSecond_);
      double logOdds = logForeground - logBackground;
      if (std::isnan(logOdds))  // both overflow: compare their largest terms
        logOdds = 2 * (halfLogLargestTerm(v, foregroundRateFirst_, foregroundRateSecond_) -
                       halfLogLargestTerm(v, backgroundRate_, backgroundRate_));
      w0 = 1 / (1 + std::exp(logOdds));
    } else {
      w0 = background_[v] / (background_[v] + foreground_[v]);
    }
    pairs_[v] = makePair(w0, 1.0 - w0);
  }
}
