// Difference model of the fit.
#include "differencefit.hpp"

#include "linesearch.hpp"
#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace differencefit {

namespace {

constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();

// ln of table entry k of tesselminus's tables for the two rates; summed in log
// space over the same terms where the entry underflows to 0.
double logEntry(const double* table, int32_t k, double rateFirst, double rateSecond) {
  if (table[k] > 0) return std::log(table[k]);
  double largest = MinusInfinity;
  for (int32_t j = 0; j < DifferenceTableSize - k; ++j)
    largest = std::max(largest, logPoisson(k + j, rateFirst) + logPoisson(j, rateSecond));
  if (!(largest > MinusInfinity)) return MinusInfinity;
  double sum = 0;
  for (int32_t j = 0; j < DifferenceTableSize - k; ++j)
    sum += std::exp((logPoisson(k + j, rateFirst) + logPoisson(j, rateSecond)) - largest);
  return largest + std::log(sum);
}

// The logarithms of the foreground entries 1 to 99 over their sum: the
// foreground distribution truncated to the differences the tables weigh.
void truncatedForeground(const DifferenceRates& rates, double* logWeight) {
  DifferenceEmissionModel model(rates.foregroundFirst, rates.foregroundSecond, rates.background);
  model.prepare();
  const double* table = model.foregroundDifferenceTable();
  double largest = MinusInfinity;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    logWeight[v] = logEntry(table, v, rates.foregroundFirst, rates.foregroundSecond);
    largest = std::max(largest, logWeight[v]);
  }
  double sum = 0;
  for (int32_t v = 1; v < DifferenceTableSize; ++v) sum += std::exp(logWeight[v] - largest);
  const double logTotal = largest + std::log(sum);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) logWeight[v] -= logTotal;
}

// The logarithms of the background entries 0 to 99.
void background(double rate, double* logWeight) {
  DifferenceEmissionModel model(rate, rate, rate);
  model.prepare();
  const double* table = model.backgroundDifferenceTable();
  for (int32_t k = 0; k < DifferenceTableSize; ++k) logWeight[k] = logEntry(table, k, rate, rate);
}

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
                                      std::log(current.background), 1.0, -30.0, 30.0);
  next.background = std::exp(logRate);

  // The foreground rates as the mean of the difference (their difference) and
  // the logarithm of its variance (their sum): the truncated distribution's
  // mean and spread, which the data tell apart, so a search along one hardly
  // moves the best point of the other.
  const auto ratesOf = [&](double mean, double logVariance) {
    const double variance = std::exp(logVariance);
    DifferenceRates rates = next;
    rates.foregroundFirst = (variance + mean) / 2;
    rates.foregroundSecond = (variance - mean) / 2;
    return rates;
  };
  double mean = current.foregroundFirst - current.foregroundSecond;
  double logVariance = std::log(current.foregroundFirst + current.foregroundSecond);
  const double inside = 1 - 1e-12;
  for (int cycle = 0; cycle < 50; ++cycle) {
    const double lastMean = mean, lastLogVariance = logVariance;
    const double variance = std::exp(logVariance);
    mean = maximiseFrom([&](double x) { return foregroundObjective(counts, ratesOf(x, logVariance)); }, mean,
                        0.25 * variance, -inside * variance, inside * variance);
    logVariance = maximiseFrom([&](double x) { return foregroundObjective(counts, ratesOf(mean, x)); }, logVariance,
                               0.5, std::log(std::fabs(mean)) + 1e-12, 30.0);
    if (std::fabs(mean - lastMean) <= 1e-10 * variance && std::fabs(logVariance - lastLogVariance) <= 1e-10) break;
  }
  const DifferenceRates found = ratesOf(mean, logVariance);
  next.foregroundFirst = found.foregroundFirst;
  next.foregroundSecond = found.foregroundSecond;
  return next;
}

}  // namespace differencefit
