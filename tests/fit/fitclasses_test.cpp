// The value classes as the fit weighs them: each class's probability under
// each state, from the program's own pair and the class's total, for the
// count and the difference model.
#include "countfit.hpp"
#include "differencefit.hpp"
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace tessel;

namespace {

// ln P(class | state) as the fit's likelihood takes it: the class's weight
// for the state times its total.
struct CountFitClasses {
  explicit CountFitClasses(const CountRates& rates) : emission(rates), totals(countClassLogTotals(rates)) {}
  const EmissionPair& pairFor(int32_t count) const { return emission.pairFor(count); }
  double logProbability(int c, int state) const {
    const EmissionPair& pair = emission.pairFor(c);
    return (state == 0 ? pair.logW0 : pair.logW1) + totals[static_cast<size_t>(c)];
  }
  CountEmissionModel emission;
  std::vector<double> totals;
};

struct DifferenceFitClasses {
  DifferenceFitClasses(double first, double second, double background)
      : backgroundDistribution(differenceDistribution(background, background)),
        foregroundDistribution(differenceDistribution(first, second)),
        emission(backgroundDistribution, foregroundDistribution),
        totals(differenceClassLogTotals(backgroundDistribution, foregroundDistribution)) {}
  double logProbability(int c, int state) const {
    const EmissionPair& pair = emission.pairFor(c);
    return (state == 0 ? pair.logW0 : pair.logW1) + totals[static_cast<size_t>(c)];
  }
  DifferenceDistribution backgroundDistribution, foregroundDistribution;
  DifferenceEmissionModel emission;
  DifferenceClassValues totals;
};

double poisson(int k, double rate) { return std::exp(logPoisson(k, rate)); }

// P(first count - second count = d, first count at most 99) summed plainly,
// and the probability that the difference is 0 or below with the first count
// at most 99 (second counts to 400).
double cutProbability(int32_t d, double first, double second) {
  double sum = 0;
  for (int32_t j = 0; j + d <= 99; ++j)
    if (j >= 0 && j + d >= 0) sum += poisson(j + d, first) * poisson(j, second);
  return sum;
}

double zeroOrBelow(double first, double second) {
  double sum = 0;
  for (int32_t a = 0; a <= 99; ++a)
    for (int32_t b = a; b < 400; ++b) sum += poisson(a, first) * poisson(b, second);
  return sum;
}

}  // namespace


// What the fit takes of the tables: each class's probability under each
// state. The background's classes hold all of its mass but the counts beyond
// the tables; the foreground's all but its differences of 0 and below, which
// no class of the foreground holds.
TEST(DifferenceModelClasses, EachStateHoldsItsProbabilityOfTheClass) {
  struct Rates {
    double first, second, background;
  };
  for (const Rates r : {Rates{30, 10, 2}, Rates{5, 0.5, 0.05}, Rates{60, 25, 4}}) {
    const DifferenceFitClasses model(r.first, r.second, r.background);
    double background = 0, foreground = 0;
    for (int c = 0; c < DifferenceEmissionModel::ClassCount; ++c) {
      background += std::exp(model.logProbability(c, 0));
      foreground += std::exp(model.logProbability(c, 1));
    }
    EXPECT_NEAR(background, 1.0, 1e-12) << r.background;
    // (The plain sums take the log-gamma series to second counts of 400,
    // whose probabilities sum to 1 within about 1e-10.)
    EXPECT_NEAR(foreground, 1.0 - zeroOrBelow(r.first, r.second), 1e-9) << r.first << " " << r.second;
    for (int32_t v = 1; v < DifferenceTableSize; ++v) {
      EXPECT_NEAR(std::exp(model.logProbability(v, 0)), cutProbability(v, r.background, r.background), 1e-15) << v;
      EXPECT_NEAR(std::exp(model.logProbability(v, 1)), cutProbability(v, r.first, r.second), 1e-15) << v;
    }
    EXPECT_EQ(model.logProbability(0, 1), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(model.logProbability(DifferenceEmissionModel::TableEndClass, 0), -std::numeric_limits<double>::infinity());
  }
  EXPECT_EQ(DifferenceEmissionModel::classOf(-5), 0);
  EXPECT_EQ(DifferenceEmissionModel::classOf(100), DifferenceEmissionModel::TableEndClass);
}

// The table's end holds the foreground's first counts beyond the tables, kept
// where that tail lies far below the rounding of the mass within them (the
// plain sums, from the log-gamma series term by term, agree within its error,
// about 1e-9 of each term).
TEST(DifferenceModelClasses, TheTableEndHoldsTheFirstCountsBeyondTheTables) {
  for (double first : {1.0, 20.0, 60.0, 99.5, 150.0, 400.0}) {
    double logTail = -std::numeric_limits<double>::infinity(), logWithin = logTail;
    for (int32_t k = 100; k < 3000; ++k) logTail = logSum(logTail, logPoisson(k, first));
    for (int32_t k = 0; k < 100; ++k) logWithin = logSum(logWithin, logPoisson(k, first));
    // Where the tail is the larger part, its complement is the one to sum.
    const double tail = logTail < std::log(0.5) ? std::exp(logTail) : -std::expm1(logWithin);
    const DifferenceFitClasses model(first, 1, 1);
    EXPECT_NEAR(DifferenceFit::foregroundBeyondTables(DifferenceRates{1, first, 1, 1}), tail, 1e-8 * tail) << first;
    EXPECT_NEAR(model.logProbability(DifferenceEmissionModel::TableEndClass, 1), std::log(tail), 1e-8) << first;
  }
  EXPECT_LT(DifferenceFit::foregroundBeyondTables(DifferenceRates{1, 1, 1, 1}), 1e-150);
}

// Entries below the normal doubles are weighed from their logarithms.
TEST(DifferenceModelClasses, EntriesThatUnderflowKeepTheirLogarithms) {
  const DifferenceFitClasses model(2e-5, 1e-5, 1e-5);
  for (int32_t v : {60, 99}) {
    double logBackground = -std::numeric_limits<double>::infinity(), logForeground = logBackground;
    for (int32_t j = 0; j + v <= 99; ++j) {
      logBackground = logSum(logBackground, logPoisson(v + j, 1e-5) + logPoisson(j, 1e-5));
      logForeground = logSum(logForeground, logPoisson(v + j, 2e-5) + logPoisson(j, 1e-5));
    }
    EXPECT_NEAR(model.logProbability(v, 0), logBackground, 1e-9 * std::fabs(logBackground)) << v;
    EXPECT_NEAR(model.logProbability(v, 1), logForeground, 1e-9 * std::fabs(logForeground)) << v;
  }
}

// What the fit takes of the table: each class's probability under each state,
// the Poisson probability of its count, the pair's ratio kept.
TEST(CountModelClasses, EachStateHasThePoissonProbabilityOfTheCount) {
  struct Rates {
    double foreground, background;
  };
  for (const Rates r : {Rates{5, 0.1}, Rates{40, 2}, Rates{2e-300, 1e-300}, Rates{150, 0.01}}) {
    const CountFitClasses model(CountRates{r.foreground, r.background});
    for (int32_t count = 1; count <= CountCeiling; ++count) {
      const double lb = logPoisson(count, r.background), lf = logPoisson(count, r.foreground);
      // The class's probability is the pair's weight times pb + pf: as close
      // to the Poisson probability as the weight is to pb / (pb + pf). (A
      // weight below the normal doubles has lost digits; 1 - w0 keeps those
      // of w0 alone.)
      const EmissionPair& w = model.pairFor(count);
      if (w.w0 >= DBL_MIN) {
        EXPECT_NEAR(model.logProbability(count, 0), lb, 1e-12 * std::fabs(lb) + 1e-12) << count;
      }
      if (w.w1 > 1e-6) {
        EXPECT_NEAR(model.logProbability(count, 1), lf, 1e-9 * std::fabs(lf) + 1e-9) << count;
      }
    }
    EXPECT_EQ(model.logProbability(0, 0), logPoisson(0, r.background));
    EXPECT_EQ(model.logProbability(0, 1), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(model.logProbability(CountEmissionModel::AboveCeilingClass, 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(CountEmissionModel::classOf(101), CountEmissionModel::AboveCeilingClass);
    EXPECT_EQ(CountEmissionModel::classOf(2147483647), CountEmissionModel::AboveCeilingClass);
  }
}

TEST(CountModelClasses, CountsAboveTheCeilingAndTheForegroundBeyondIt) {
  const double sum = 101 + 130 + 250;
  const double logFactorials = gammaln(102) + gammaln(131) + gammaln(251);
  EXPECT_NEAR(aboveCeilingLogProbability(120, {sum, logFactorials, 3}),
              logPoisson(101, 120) + logPoisson(130, 120) + logPoisson(250, 120), 1e-9);
  EXPECT_EQ(aboveCeilingLogProbability(120, {}), 0.0);
  // The share of the foreground above the ceiling, against the plain sum.
  for (double rate : {5.0, 90.0, 100.0, 120.0, 400.0}) {
    double within = 0;
    for (int32_t k = 0; k <= CountCeiling; ++k) within += std::exp(logPoisson(k, rate));
    EXPECT_NEAR(CountFit::foregroundBeyondTable(CountRates{rate, 1}), 1 - within, 1e-12) << rate;
  }
}
