// Difference model of the fit.
#include "differencefit.hpp"

#include "linesearch.hpp"

#include <cmath>

namespace tessel {

namespace differencefit {

namespace {

// The searches keep the rates within e^-30 and 10000: far beyond any bin's
// rates.
constexpr double LowestLogRate = -30.0;
const double HighestLogRate = std::log(10000.0);

}  // namespace

double expectedLogLikelihood(const ExpectedCounts& counts, const DifferenceEmissionModel& model) {
  double sum = 0;
  for (int state = 0; state < 2; ++state)
    for (int c = 0; c < DifferenceEmissionModel::ClassCount; ++c) {
      const double n = counts.occupancy[state][static_cast<size_t>(c)];
      if (n > 0) sum += n * model.logProbability(c, state);
    }
  return sum;
}

DifferenceRates maximise(const ExpectedCounts& counts, const DifferenceRates& current) {
  DifferenceRates next = current;
  // The background rate, searched on its logarithm, with the foreground's
  // distribution as it is.
  const DifferenceDistribution foreground = differenceDistribution(current.first, current.second);
  const double logRate = maximiseFrom(
      [&](double x) {
        const double rate = std::exp(x);
        return expectedLogLikelihood(counts, DifferenceEmissionModel(differenceDistribution(rate, rate), foreground));
      },
      std::log(current.background), 1.0, LowestLogRate, HighestLogRate).x;
  next.background = std::exp(logRate);
  const DifferenceDistribution background = differenceDistribution(next.background, next.background);

  // The foreground rates as the mean of the difference (their difference) and
  // the logarithm of its variance (their sum): the distribution's mean and
  // spread, which the data tell apart, so a search along one hardly moves the
  // best point of the other.
  const auto ratesOf = [&](double mean, double logVariance) {
    const double variance = std::exp(logVariance);
    DifferenceRates rates = next;
    rates.first = (variance + mean) / 2;
    rates.second = (variance - mean) / 2;
    return rates;
  };
  const auto objective = [&](const DifferenceRates& rates) {
    return expectedLogLikelihood(counts, DifferenceEmissionModel(background, differenceDistribution(rates.first, rates.second)));
  };
  double mean = current.first - current.second;
  double logVariance = std::log(current.first + current.second);
  const double inside = 1 - 1e-12;
  // Cycles of the two searches until they settle, or gain nothing more (as
  // where the data leave a rate free).
  double reached = objective(ratesOf(mean, logVariance));
  for (int cycle = 0; cycle < 50; ++cycle) {
    const double lastMean = mean, lastLogVariance = logVariance, lastReached = reached;
    const double variance = std::exp(logVariance);
    mean = maximiseFrom([&](double x) { return objective(ratesOf(x, logVariance)); }, mean, 0.25 * variance,
                        -inside * variance, inside * variance).x;
    const SearchPoint spread = maximiseFrom([&](double x) { return objective(ratesOf(mean, x)); }, logVariance, 0.5,
                                            std::log(std::fabs(mean)) + 1e-12, HighestLogRate);
    logVariance = spread.x;
    reached = spread.value;
    if (std::fabs(mean - lastMean) <= 1e-8 * variance && std::fabs(logVariance - lastLogVariance) <= 1e-8) break;
    if (!gainsSomething(lastReached, reached)) break;
  }
  const DifferenceRates found = ratesOf(mean, logVariance);
  next.first = found.first;
  next.second = found.second;
  return next;
}

}  // namespace differencefit

}  // namespace tessel
