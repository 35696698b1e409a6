// Difference model of the fit.
#include "differencefit.hpp"

#include "linesearch.hpp"
#include "numerics.hpp"

#include <cfloat>
#include <cmath>

namespace tessel {

namespace {

// The searches keep the rates within e^-30 and 10000: far beyond any bin's
// rates.
constexpr double LowestLogRate = -30.0;
// This bounds two logarithms: that of the background rate, and that of the two foreground rates'
// sum, so there it limits the sum and not each rate.
const double HighestLogRate = std::log(10000.0);

}  // namespace

DifferenceClassValues differenceClassLogTotals(const DifferenceDistribution& background,
                                               const DifferenceDistribution& foreground) {
  // Classes 1 to 99 share their index with the difference they hold, so the tables are read by
  // class number directly; class 0 and the table's end are filled apart below.
  DifferenceClassValues totals{};
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    const double total = background.entries[v] + foreground.entries[v];
    // Below the smallest normal double the plain sum has lost digits or become 0, whose logarithm
    // is minus infinity; the sum is then taken from the logarithms of the entries.
    totals[static_cast<size_t>(v)] =
        total >= DBL_MIN ? std::log(total) : logSum(background.logEntries[v], foreground.logEntries[v]);
  }
  // A difference of -v is as likely as v only when both background counts have one rate, so the
  // caller must pass a background built from the same rate twice.
  double zeroAndBelow = background.entries[0];
  for (int32_t v = 1; v < DifferenceTableSize; ++v) zeroAndBelow += background.entries[v];
  if (zeroAndBelow >= DBL_MIN) {
    totals[0] = std::log(zeroAndBelow);
  } else {
    // The same sum as above, carried out on logarithms because the plain one underflowed.
    double logZeroAndBelow = background.logEntries[0];
    for (int32_t v = 1; v < DifferenceTableSize; ++v) logZeroAndBelow = logSum(logZeroAndBelow, background.logEntries[v]);
    totals[0] = logZeroAndBelow;
  }
  totals[DifferenceEmissionModel::TableEndClass] = foreground.logFirstBeyond;
  return totals;
}

double expectedLogLikelihood(const ExpectedCounts& counts, const DifferenceDistribution& background,
                             const DifferenceDistribution& foreground) {
  // Model and totals are rebuilt for every pair of distributions, so each point that a search in
  // maximise tries pays for both.
  const DifferenceEmissionModel model(background, foreground);
  const DifferenceClassValues totals = differenceClassLogTotals(background, foreground);
  double sum = 0;
  for (int state = 0; state < 2; ++state)
    for (int c = 0; c < DifferenceEmissionModel::ClassCount; ++c) {
      const double n = counts.occupancy[state][static_cast<size_t>(c)];
      const EmissionPair& pair = model.pairFor(c);
      // The weight times the total gives back the state's own probability: with 0.03 for
      // background and 0.01 for foreground, the weight 0.75 times the total 0.04 is 0.03. Classes
      // without occupancy are skipped, since 0 times an infinite logarithm would be NaN.
      if (n > 0) sum += n * ((state == 0 ? pair.logW0 : pair.logW1) + totals[static_cast<size_t>(c)]);
    }
  return sum;
}

// A bin's class depends on its difference alone, so the chains are built once and stay valid while
// the rates change; only the class table follows the rates.
void DifferenceFit::addChromosome(const BinValueArray& differences) {
  std::vector<ClassIndex> classes(static_cast<size_t>(differences.size()));
  for (int32_t bin = 0; bin < differences.size(); ++bin)
    classes[static_cast<size_t>(bin)] = static_cast<ClassIndex>(DifferenceEmissionModel::classOf(differences[bin]));
  chains_.add(std::move(classes), ClassCount);
}

ClassTable DifferenceFit::classTable(const Values& values) const {
  // One rate for both counts makes the distribution symmetric, as the total of class 0 requires.
  const DifferenceDistribution background = differenceDistribution(values.rates.background, values.rates.background);
  const DifferenceDistribution foreground = differenceDistribution(values.rates.first, values.rates.second);
  const DifferenceEmissionModel emission(background, foreground);
  const DifferenceClassValues totals = differenceClassLogTotals(background, foreground);
  ClassTable table;
  table.weights.resize(ClassCount);
  for (int c = 0; c < ClassCount; ++c) table.weights[static_cast<size_t>(c)] = {{emission.pairFor(c).w0, emission.pairFor(c).w1}};
  table.logTotals.assign(totals.begin(), totals.end());
  return table;
}

DifferenceFit::Values DifferenceFit::maximise(const ExpectedCounts& counts, const Values& values) const {
  const DifferenceRates& current = values.rates;
  Values fitted{current, cappedChain(counts)};
  // A reference into the result: what is written to next below is what the function returns.
  DifferenceRates& next = fitted.rates;
  // The background rate, searched on its logarithm, with the foreground's
  // distribution as it is.
  const DifferenceDistribution foreground = differenceDistribution(current.first, current.second);
  const double logRate = maximiseFrom(
      [&](double x) {
        const double rate = std::exp(x);
        return expectedLogLikelihood(counts, differenceDistribution(rate, rate), foreground);
      },
      std::log(current.background), 1.0, LowestLogRate, HighestLogRate).x;
  next.background = std::exp(logRate);
  // The foreground searches below run against the background just found, not the one the step
  // began with.
  const DifferenceDistribution background = differenceDistribution(next.background, next.background);

  // The foreground rates as the mean of the difference (their difference) and
  // the logarithm of its variance (their sum): the distribution's mean and
  // spread, which the data tell apart, so a search along one hardly moves the
  // best point of the other.
  const auto ratesOf = [&](double mean, double logVariance) {
    // The inverse of mean = first - second and variance = first + second: a mean of 4 and a
    // variance of 10 give the rates 7 and 3. Both are positive only while the mean's size stays
    // below the variance.
    const double variance = std::exp(logVariance);
    DifferenceRates rates = next;
    rates.first = (variance + mean) / 2;
    rates.second = (variance - mean) / 2;
    return rates;
  };
  const auto objective = [&](const DifferenceRates& rates) {
    return expectedLogLikelihood(counts, background, differenceDistribution(rates.first, rates.second));
  };
  double mean = current.first - current.second;
  double logVariance = std::log(current.first + current.second);
  // Keeps the mean strictly within the variance, so neither rate reaches 0: at a variance of 10
  // the smaller rate is still about 5e-12.
  const double inside = 1 - 1e-12;
  // Cycles of the two searches until they settle, or gain nothing more (as
  // where the data leave a rate free).
  double reached = objective(ratesOf(mean, logVariance));
  for (int cycle = 0; cycle < 50; ++cycle) {
    const double lastMean = mean, lastLogVariance = logVariance, lastReached = reached;
    const double variance = std::exp(logVariance);
    mean = maximiseFrom([&](double x) { return objective(ratesOf(x, logVariance)); }, mean, 0.25 * variance,
                        -inside * variance, inside * variance).x;
    // The lower bound is the same condition seen from the other side: the variance may not shrink
    // to the size of the mean just found.
    const SearchPoint spread = maximiseFrom([&](double x) { return objective(ratesOf(mean, x)); }, logVariance, 0.5,
                                            std::log(std::fabs(mean)) + 1e-12, HighestLogRate);
    logVariance = spread.x;
    reached = spread.value;
    // The mean's change is measured against the variance; a change of the logarithm is already
    // relative.
    if (std::fabs(mean - lastMean) <= 1e-8 * variance && std::fabs(logVariance - lastLogVariance) <= 1e-8) break;
    if (!gainsSomething(lastReached, reached)) break;
  }
  // Only the two foreground rates are taken over; the background in next was set before.
  const DifferenceRates found = ratesOf(mean, logVariance);
  next.first = found.first;
  next.second = found.second;
  return fitted;
}

FittedChecks DifferenceFit::checks(const Values& values) {
  FittedChecks checks{{"the fitted first foreground rate", values.rates.first, ValueDomain::Rate},
                      {"the fitted second foreground rate", values.rates.second, ValueDomain::Rate},
                      {"the fitted background rate", values.rates.background, ValueDomain::Rate}};
  // The chain's two probabilities are checked after the rates, under the name this model gives its
  // foreground runs.
  for (FittedCheck& check : chainChecks(values.chain.enter, values.chain.stay, "stretch")) checks.push_back(std::move(check));
  return checks;
}

double DifferenceFit::foregroundBeyondTables(const DifferenceRates& rates) {
  // The same logarithm that serves as the total of the table's end class, turned back into a
  // probability.
  return std::exp(differenceDistribution(rates.first, rates.second).logFirstBeyond);
}

}  // namespace tessel
