// The difference model of tesselminus: its parameters and its emission tables.
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessel;

namespace {

DifferenceEmissionModel prepared(double first, double second, double background) {
  return DifferenceEmissionModel(DifferenceRates{1, first, second, background});
}

DifferenceTables tablesOf(double first, double second, double background) {
  return differenceTables(DifferenceRates{1, first, second, background});
}

double poisson(int k, double rate) { return std::exp(logPoisson(k, rate)); }

}  // namespace

TEST(DifferenceModelValues, DerivesTheRatesAndTheWidth) {
  const DifferenceValues v = differenceValues({10, 60e6, 10e6, 2790e6, 0, 1, 1000}, 200);
  EXPECT_EQ(v.rates.first, 6);
  EXPECT_EQ(v.rates.second, 1);
  EXPECT_EQ(v.rates.background, 1);
  EXPECT_EQ(v.rates.rateFactor, 1);
  EXPECT_EQ(v.transition.cappedWidth, 800);
  EXPECT_EQ(v.transition.width, 4);
  EXPECT_EQ(v.transition.enter, 10 / 2790.0);
  EXPECT_EQ(differenceValues({10, 60e6, 10e6, 2790e6, 0, 1, 800}, 200).transition.cappedWidth, 800);
  EXPECT_EQ(differenceValues({10, 60e6, 10e6, 2790e6, 0, 1, 801}, 200).transition.cappedWidth, 800);
  EXPECT_EQ(differenceValues({10, 60e6, 10e6, 2790e6, 0, 1, 300}, 200).transition.width, 1.5);

  // P6 keeps its fraction; doubling P1 halves both foreground rates only.
  const DifferenceValues scaled = differenceValues({10, 60e6, 10e6, 2790e6, 0, 2.5, 1000}, 200);
  EXPECT_EQ(scaled.rates.first, 15);
  EXPECT_EQ(scaled.rates.background, 2.5);
  EXPECT_EQ(scaled.rates.rateFactor, 2.5);
  const DifferenceValues doubled = differenceValues({20, 60e6, 10e6, 2790e6, 0, 1, 1000}, 200);
  EXPECT_EQ(doubled.rates.first, 3);
  EXPECT_EQ(doubled.rates.second, 0.5);
  EXPECT_EQ(doubled.rates.background, 1);
  EXPECT_EQ(doubled.transition.enter, 20 / 2790.0);
}

TEST(DifferenceModel, FixesZeroNegativeAndLargeDifferences) {
  const DifferenceEmissionModel model = prepared(5, 1, 1);
  for (int32_t v : {0, -1, -99, -100000}) {
    EXPECT_EQ(model.pairFor(v).w0, 1.0) << v;
    EXPECT_EQ(model.pairFor(v).w1, 0.0) << v;
  }
  for (int32_t v : {100, 101, 2147483647}) {
    EXPECT_EQ(model.pairFor(v).w0, 0.0) << v;
    EXPECT_EQ(model.pairFor(v).w1, 1.0) << v;
  }
}

TEST(DifferenceModel, SumsProductsOfTheFirstAndSecondCount) {
  const DifferenceEmissionModel model = prepared(5, 2, 1);
  const DifferenceTables tables = tablesOf(5, 2, 1);
  // Entry 99 has the single term with first count 99 and second count 0.
  EXPECT_EQ(tables.background[99], poisson(99, 1) * poisson(0, 1));
  EXPECT_EQ(tables.foreground[99], poisson(99, 5) * poisson(0, 2));
  // Entry 98: two terms, added in ascending order of the second count.
  EXPECT_EQ(tables.foreground[98], 0.0 + poisson(98, 5) * poisson(0, 2) + poisson(99, 5) * poisson(1, 2));
  const double b = tables.background[3], f = tables.foreground[3];
  EXPECT_EQ(model.pairFor(3).w0, b / (b + f));
  EXPECT_EQ(model.pairFor(3).w1, 1.0 - b / (b + f));
}

TEST(DifferenceModel, LeansAsTheRatesSay) {
  const DifferenceEmissionModel equal = prepared(1, 1, 1);
  const DifferenceTables equalTables = tablesOf(1, 1, 1);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    EXPECT_EQ(equalTables.background[v], equalTables.foreground[v]);
    EXPECT_EQ(equal.pairFor(v).w0, 0.5) << v;
  }
  const DifferenceEmissionModel model = prepared(5, 1, 1);
  EXPECT_GT(model.pairFor(1).w0, 0.5);
  for (int32_t v = 2; v < DifferenceTableSize; ++v) EXPECT_LT(model.pairFor(v).w0, 0.5) << v;
  // The value is the first count minus the second: exchanged rates lean to the background.
  const DifferenceEmissionModel exchanged = prepared(1, 5, 1);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) EXPECT_GT(exchanged.pairFor(v).w0, 0.5) << v;
}

TEST(DifferenceModel, EntriesThatBothUnderflowStillGiveAPair) {
  const DifferenceEmissionModel model = prepared(2e-5, 1e-5, 1e-5);
  ASSERT_EQ(tablesOf(2e-5, 1e-5, 1e-5).background[99], 0.0);
  ASSERT_EQ(tablesOf(2e-5, 1e-5, 1e-5).foreground[99], 0.0);
  const double logBackground = logPoisson(99, 1e-5) + logPoisson(0, 1e-5);
  const double logForeground = logPoisson(99, 2e-5) + logPoisson(0, 1e-5);
  const EmissionPair pair = model.pairFor(99);
  EXPECT_EQ(pair.w0, 1 / (1 + std::exp(logForeground - logBackground)));
  EXPECT_EQ(pair.w1, 1.0 - pair.w0);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    EXPECT_FALSE(std::isnan(model.pairFor(v).w0)) << v;
    EXPECT_LT(model.pairFor(v).w0, 0.5) << v;  // the first foreground rate is the larger
  }
}

TEST(DifferenceModel, RatesNearTheLargestDoubleGiveNoNaN) {
  // Foreground terms whose logarithms overflow weigh nothing beside a moderate background.
  const DifferenceEmissionModel foregroundHuge = prepared(1e308, 1e308, 1000);
  // Both sides overflow: their largest terms decide.
  const DifferenceEmissionModel bothHuge = prepared(1e308, 1.5e308, 1.2e308);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    EXPECT_EQ(foregroundHuge.pairFor(v).w0, 1.0) << v;
    const EmissionPair pair = bothHuge.pairFor(v);
    EXPECT_FALSE(std::isnan(pair.w0)) << v;
    EXPECT_GE(pair.w0, 0.0) << v;
    EXPECT_LE(pair.w0, 1.0) << v;
  }
}

namespace {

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
    const DifferenceEmissionModel model = prepared(r.first, r.second, r.background);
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
    const DifferenceEmissionModel model = prepared(first, 1, 1);
    EXPECT_NEAR(model.foregroundBeyondTables(), tail, 1e-8 * tail) << first;
    EXPECT_NEAR(model.logProbability(DifferenceEmissionModel::TableEndClass, 1), std::log(tail), 1e-8) << first;
  }
  EXPECT_LT(prepared(1, 1, 1).foregroundBeyondTables(), 1e-150);
}

// Entries below the normal doubles are weighed from their logarithms.
TEST(DifferenceModelClasses, EntriesThatUnderflowKeepTheirLogarithms) {
  const DifferenceEmissionModel model = prepared(2e-5, 1e-5, 1e-5);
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
