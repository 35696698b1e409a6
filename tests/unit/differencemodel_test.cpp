// The difference model of tesselminus: its parameters and its emission tables.
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessel;

namespace {

DifferenceEmissionModel prepared(double first, double second, double background) {
  return DifferenceEmissionModel(DifferenceRates{1, first, second, background});
}

DifferenceTables tablesOf(double first, double second, double background) {
  return differenceTables(DifferenceRates{1, first, second, background});
}

// Table entries are compared with products of this by EXPECT_EQ, so it goes through logPoisson; a
// direct formula for the probability could round differently.
double poisson(int k, double rate) { return std::exp(logPoisson(k, rate)); }

}  // namespace

TEST(DifferenceModelValues, DerivesTheRatesAndTheWidth) {
  const DifferenceValues v = differenceValues({10, 60e6, 10e6, 2790e6, 0, 1, 1000}, 200);
  EXPECT_EQ(v.rates.first, 6);
  EXPECT_EQ(v.rates.second, 1);
  EXPECT_EQ(v.rates.background, 1);
  EXPECT_EQ(v.rates.rateFactor, 1);
  // The last parameter is capped at 800 before it is divided by the bin size: 1000 gives 800 / 200
  // = 4, while 300 stays as it is and gives 1.5.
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

// Differences up to 0 belong wholly to the background and those from 100 wholly to the foreground,
// so the tables decide just 1 to 99.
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
  // Entry d sums the products for first count d + k and second count k while d + k is at most 99,
  // so higher entries have fewer terms. Exact equality makes the order of adding matter.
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
  // With rates 5 and 1 the foreground's differences centre on 4, the background's on 0; the two
  // weights cross between 1 and 2.
  EXPECT_GT(model.pairFor(1).w0, 0.5);
  for (int32_t v = 2; v < DifferenceTableSize; ++v) EXPECT_LT(model.pairFor(v).w0, 0.5) << v;
  // The value is the first count minus the second: exchanged rates lean to the background.
  const DifferenceEmissionModel exchanged = prepared(1, 5, 1);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) EXPECT_GT(exchanged.pairFor(v).w0, 0.5) << v;
}

TEST(DifferenceModel, EntriesThatBothUnderflowStillGiveAPair) {
  const DifferenceEmissionModel model = prepared(2e-5, 1e-5, 1e-5);
  // The test needs both entries at zero to reach the case it is about, so it stops here otherwise.
  // The background's logarithm is near 99 * ln(1e-5) - ln(99!), about -1499, far below what exp
  // can represent.
  ASSERT_EQ(tablesOf(2e-5, 1e-5, 1e-5).background[99], 0.0);
  ASSERT_EQ(tablesOf(2e-5, 1e-5, 1e-5).foreground[99], 0.0);
  const double logBackground = logPoisson(99, 1e-5) + logPoisson(0, 1e-5);
  const double logForeground = logPoisson(99, 2e-5) + logPoisson(0, 1e-5);
  const EmissionPair pair = model.pairFor(99);
  EXPECT_EQ(pair.w0, 1 / (1 + std::exp(logForeground - logBackground)));
  EXPECT_EQ(pair.w1, 1.0 - pair.w0);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    EXPECT_FALSE(std::isnan(model.pairFor(v).w0)) << v;
    // At value 1 the leading terms are about 2e-5 against 1e-5, so w0 is near 1/3, and it shrinks
    // as the value grows.
    EXPECT_LT(model.pairFor(v).w0, 0.5) << v;  // the first foreground rate is the larger
  }
}

TEST(DifferenceModel, RatesNearTheLargestDoubleGiveNoNaN) {
  // Foreground terms whose logarithms overflow weigh nothing beside a moderate background.
  const DifferenceEmissionModel foregroundHuge = prepared(1e308, 1e308, 1000);
  // Both sides overflow: their largest terms decide.
  const DifferenceEmissionModel bothHuge = prepared(1e308, 1.5e308, 1.2e308);
  for (int32_t v = 1; v < DifferenceTableSize; ++v) {
    // The background's products underflow to 0 as well: the largest, at value 1, has a logarithm
    // near -1353. That is still finite while the foreground's is minus infinity, so comparing
    // logarithms gives exactly 1.
    EXPECT_EQ(foregroundHuge.pairFor(v).w0, 1.0) << v;
    const EmissionPair pair = bothHuge.pairFor(v);
    // Here both logarithms are minus infinity, and subtracting one from the other would give NaN.
    // The test accepts any weight from 0 to 1 and doesn't fix which side wins.
    EXPECT_FALSE(std::isnan(pair.w0)) << v;
    EXPECT_GE(pair.w0, 0.0) << v;
    EXPECT_LE(pair.w0, 1.0) << v;
  }
}
