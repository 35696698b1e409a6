// Difference emission tables.
#include "differencemodel.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace tessel {

namespace {

constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();

// ln of the sum over j of P(k + j) P(j) up to the tables' end, summed in log
// space from the two counts' log-probabilities; minus infinity where even the
// logarithms of the terms overflow.
double logEntry(int32_t k, const double* logFirst, const double* logSecond) {
  double terms[DifferenceTableSize] = {};
  const int32_t n = DifferenceTableSize - k;
  for (int32_t j = 0; j < n; ++j) terms[j] = logFirst[k + j] + logSecond[j];
  const double largest = *std::max_element(terms, terms + n);
  if (largest == MinusInfinity) return largest;
  double sum = 0.0;
  for (int32_t j = 0; j < n; ++j) sum += std::exp(terms[j] - largest);
  return largest + std::log(sum);
}

// Half the logarithm of the largest term of an entry: finite for rates whose
// term logarithms overflow, and for them the largest term decides the sum.
double halfLogLargestTerm(int32_t k, double rateFirst, double rateSecond) {
  double largest = MinusInfinity;
  for (int32_t j = 0; j < DifferenceTableSize - k; ++j)
    largest = std::max(largest, logPoisson(k + j, rateFirst) / 2 + logPoisson(j, rateSecond) / 2);
  return largest;
}

// ln P(first count >= 100): the complement of the tables' first counts where
// it is the larger part, else the tail itself, each term the one before times
// rate / k from P(100), so that a tail far below the rounding of the sum
// within keeps its value.
double logFirstBeyond(double rate, double within, double logLast) {
  if (!(within > 0.5)) return std::log1p(-within);
  double sum = 0, term = 1;
  for (int32_t k = DifferenceTableSize; k < 100 * DifferenceTableSize && term > 1e-17 * sum; ++k) {
    sum += term;
    term *= rate / (k + 1);
  }
  return (logLast + std::log(rate / DifferenceTableSize)) + std::log(sum);
}

}  // namespace

DifferenceDistribution differenceDistribution(double rateFirst, double rateSecond) {
  DifferenceDistribution distribution;
  distribution.rateFirst = rateFirst;
  distribution.rateSecond = rateSecond;
  double logFirst[DifferenceTableSize], logSecond[DifferenceTableSize];
  double first[DifferenceTableSize], second[DifferenceTableSize];
  logPoissonTable(rateFirst, DifferenceTableSize, logFirst);
  logPoissonTable(rateSecond, DifferenceTableSize, logSecond);
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    first[k] = std::exp(logFirst[k]);
    second[k] = std::exp(logSecond[k]);
  }
  // Each entry adds its products in ascending order of the second count, from
  // 0.0; the entries are formed side by side.
  double* entries = distribution.entries;
  std::fill(entries, entries + DifferenceTableSize, 0.0);
  for (int32_t j = 0; j < DifferenceTableSize; ++j) {
    const double q = second[j];
    for (int32_t k = 0; k < DifferenceTableSize - j; ++k) entries[k] += first[k + j] * q;
  }
  double within = 0;
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    within += first[k];
    distribution.logEntries[k] = entries[k] >= DBL_MIN ? std::log(entries[k]) : logEntry(k, logFirst, logSecond);
  }
  distribution.logFirstBeyond = logFirstBeyond(rateFirst, within, logFirst[DifferenceTableSize - 1]);
  return distribution;
}

DifferenceTables differenceTables(const DifferenceRates& rates) {
  const DifferenceDistribution background = differenceDistribution(rates.background, rates.background);
  const DifferenceDistribution foreground = differenceDistribution(rates.first, rates.second);
  DifferenceTables tables;
  std::copy(background.entries, background.entries + DifferenceTableSize, tables.background);
  std::copy(foreground.entries, foreground.entries + DifferenceTableSize, tables.foreground);
  return tables;
}

DifferenceEmissionModel::DifferenceEmissionModel(const DifferenceRates& rates)
    : DifferenceEmissionModel(differenceDistribution(rates.background, rates.background),
                              differenceDistribution(rates.first, rates.second)) {}

DifferenceEmissionModel::DifferenceEmissionModel(const DifferenceDistribution& background,
                                                 const DifferenceDistribution& foreground) {
  pairs_[0] = CertainBackground;
  pairs_[TableEndClass] = CertainForeground;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    const double b = background.entries[v], f = foreground.entries[v];
    double w0;
    if (b == 0 && f == 0) {
      // Both entries underflow: their ratio still follows from their logarithms.
      double logOdds = foreground.logEntries[v] - background.logEntries[v];
      if (std::isnan(logOdds))  // both overflow: compare their largest terms
        logOdds = 2 * (halfLogLargestTerm(v, foreground.rateFirst, foreground.rateSecond) -
                       halfLogLargestTerm(v, background.rateFirst, background.rateSecond));
      w0 = 1 / (1 + std::exp(logOdds));
    } else {
      w0 = b / (b + f);
    }
    pairs_[v] = makePair(w0, 1.0 - w0);
  }
}

}  // namespace tessel
