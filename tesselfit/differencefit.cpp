// Difference model of the fit.
#include "differencefit.hpp"

#include "linesearch.hpp"
#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessel {

namespace differencefit {

namespace {

constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();
// The searches keep the rates within e^-30 and 10000: far beyond any bin's
// rates, and the sums above stay short.
constexpr double LowestLogRate = -30.0;
const double HighestLogRate = std::log(10000.0);

// ln P(D = k) for k = 0 .. 99, D the difference of a Poisson count of rate
// rateFirst and one of rate rateSecond: the entries of tesselminus's tables
// wherever the first count stays below the table size, without their cut
// there. (Normalised over 1 to 99, the cut entries make a distribution that
// the data can prefer at rates far beyond the truth.) Terms of the second
// count beyond limit weigh less than 1e-20 of the sum.
void logDifferenceDistribution(double rateFirst, double rateSecond, double* logProbability) {
  const int32_t limit = static_cast<int32_t>(std::ceil(rateSecond + 10 * std::sqrt(rateSecond) + 25));
  std::vector<double> first(static_cast<size_t>(DifferenceTableSize + limit)), second(static_cast<size_t>(limit));
  for (int32_t k = 0; k < DifferenceTableSize + limit; ++k) first[static_cast<size_t>(k)] = std::exp(logPoisson(k, rateFirst));
  for (int32_t j = 0; j < limit; ++j) second[static_cast<size_t>(j)] = std::exp(logPoisson(j, rateSecond));
  for (int32_t k = 0; k < DifferenceTableSize; ++k) {
    double sum = 0;
    for (int32_t j = 0; j < limit; ++j) sum += first[static_cast<size_t>(k + j)] * second[static_cast<size_t>(j)];
    if (sum > 0) {
      logProbability[k] = std::log(sum);
      continue;
    }
    // Every product underflows: the same sum in log space.
    double largest = MinusInfinity;
    for (int32_t j = 0; j < limit; ++j) largest = std::max(largest, logPoisson(k + j, rateFirst) + logPoisson(j, rateSecond));
    double scaled = 0;
    if (largest > MinusInfinity)
      for (int32_t j = 0; j < limit; ++j)
        scaled += std::exp((logPoisson(k + j, rateFirst) + logPoisson(j, rateSecond)) - largest);
    logProbability[k] = largest > MinusInfinity ? largest + std::log(scaled) : MinusInfinity;
  }
}

// The foreground distribution truncated to the differences 1 to 99, which the
// tables weigh.
void truncatedForeground(const DifferenceRates& rates, double* logWeight) {
  logDifferenceDistribution(rates.first, rates.second, logWeight);
  double largest = MinusInfinity;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) largest = std::max(largest, logWeight[v]);
  double sum = 0;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) sum += std::exp(logWeight[v] - largest);
  const double logTotal = largest + std::log(sum);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) logWeight[v] -= logTotal;
}

// The background distribution of the differences 0 to 99 (and, by its
// symmetry, of 0 to -99).
void background(double rate, double* logWeight) { logDifferenceDistribution(rate, rate, logWeight); }

double backgroundObjective(const ExpectedCounts& counts, double rate) {
  double logWeight[DifferenceTableSize];
  background(rate, logWeight);
  double sum = 0;
  for (int c = 0; c < ClassCount - 1; ++c) {
    const double n = counts.occupancy[0][c];
    if (n > 0) sum += n * logWeight[std::abs(differenceOf(c))];
  }
  return sum;
}

double foregroundObjective(const ExpectedCounts& counts, const DifferenceRates& rates) {
  double logWeight[DifferenceTableSize];
  truncatedForeground(rates, logWeight);
  double sum = 0;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    const double n = counts.occupancy[1][classOf(v)];
    if (n > 0) sum += n * logWeight[v];
  }
  return sum;
}

}  // namespace

void weigh(const DifferenceRates& rates, ClassWeights* weights, double* logScale) {
  double logBackground[DifferenceTableSize], logForeground[DifferenceTableSize];
  background(rates.background, logBackground);
  truncatedForeground(rates, logForeground);
  for (int c = 0; c < ClassCount - 1; ++c) {
    const int32_t v = differenceOf(c);
    if (v <= 0) {
      weights[c] = {{1.0, 0.0}};
      logScale[c] = logBackground[-v];
      continue;
    }
    const double lb = logBackground[v], lf = logForeground[v];
    const double top = std::max(lb, lf);
    weights[c] = {{std::exp(lb - top), std::exp(lf - top)}};
    logScale[c] = top;
  }
  // From the table size up only the foreground, with a weight that no rate
  // changes.
  weights[ClassCount - 1] = {{0.0, 1.0}};
  logScale[ClassCount - 1] = 0.0;
}

DifferenceRates maximise(const ExpectedCounts& counts, const DifferenceRates& current) {
  DifferenceRates next = current;
  // The background rate, searched on its logarithm.
  const double logRate = maximiseFrom([&](double x) { return backgroundObjective(counts, std::exp(x)); },
                                      std::log(current.background), 1.0, LowestLogRate, HighestLogRate);
  next.background = std::exp(logRate);

  // The foreground rates as the mean of the difference (their difference) and
  // the logarithm of its variance (their sum): the truncated distribution's
  // mean and spread, which the data tell apart, so a search along one hardly
  // moves the best point of the other.
  const auto ratesOf = [&](double mean, double logVariance) {
    const double variance = std::exp(logVariance);
    DifferenceRates rates = next;
    rates.first = (variance + mean) / 2;
    rates.second = (variance - mean) / 2;
    return rates;
  };
  double mean = current.first - current.second;
  double logVariance = std::log(current.first + current.second);
  const double inside = 1 - 1e-12;
  for (int cycle = 0; cycle < 50; ++cycle) {
    const double lastMean = mean, lastLogVariance = logVariance;
    const double variance = std::exp(logVariance);
    mean = maximiseFrom([&](double x) { return foregroundObjective(counts, ratesOf(x, logVariance)); }, mean,
                        0.25 * variance, -inside * variance, inside * variance);
    logVariance = maximiseFrom([&](double x) { return foregroundObjective(counts, ratesOf(mean, x)); }, logVariance,
                               0.5, std::log(std::fabs(mean)) + 1e-12, HighestLogRate);
    if (std::fabs(mean - lastMean) <= 1e-10 * variance && std::fabs(logVariance - lastLogVariance) <= 1e-10) break;
  }
  const DifferenceRates found = ratesOf(mean, logVariance);
  next.first = found.first;
  next.second = found.second;
  return next;
}

}  // namespace differencefit

}  // namespace tessel
