// Difference emission tables.
#include "differencemodel.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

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

DifferenceTables differenceTables(const DifferenceRates& rates) {
  double poissonBackground[DifferenceTableSize], poissonFirst[DifferenceTableSize],
      poissonSecond[DifferenceTableSize];
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    poissonBackground[k] = std::exp(logPoisson(k, rates.background));
    poissonFirst[k] = std::exp(logPoisson(k, rates.first));
    poissonSecond[k] = std::exp(logPoisson(k, rates.second));
  }
  DifferenceTables tables;
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    double sum = 0.0;
    for (int32_t j = 0; j <= DifferenceTableSize - 1 - k; ++j) sum += poissonBackground[k + j] * poissonBackground[j];
    tables.background[k] = sum;
    sum = 0.0;
    for (int32_t j = 0; j <= DifferenceTableSize - 1 - k; ++j) sum += poissonFirst[k + j] * poissonSecond[j];
    tables.foreground[k] = sum;
  }
  return tables;
}

DifferenceEmissionModel::DifferenceEmissionModel(const DifferenceRates& rates) {
  const double rateFirst = rates.first, rateSecond = rates.second, rateBackground = rates.background;
  const DifferenceTables tables = differenceTables(rates);
  const double* background = tables.background;
  const double* foreground = tables.foreground;
  pairs_[0] = CertainBackground;
  pairs_[DifferenceTableSize] = CertainForeground;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    double w0;
    if (background[v] == 0 && foreground[v] == 0) {
      // Both entries underflow: their ratio still follows from their logarithms.
      const double logBackground = logDifferenceEntry(v, rateBackground, rateBackground);
      const double logForeground = logDifferenceEntry(v, rateFirst, rateSecond);
      double logOdds = logForeground - logBackground;
      if (std::isnan(logOdds))  // both overflow: compare their largest terms
        logOdds = 2 * (halfLogLargestTerm(v, rateFirst, rateSecond) -
                       halfLogLargestTerm(v, rateBackground, rateBackground));
      w0 = 1 / (1 + std::exp(logOdds));
    } else {
      w0 = background[v] / (background[v] + foreground[v]);
    }
    pairs_[v] = makePair(w0, 1.0 - w0);
  }
}

}  // namespace tessel
