// The count model of tessel: its parameters and its emission pairs.
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "numerics.hpp"
#include "refusal.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessel;

namespace {

// The model of a parameter file's first three lines and its multiplier.
CountEmissionModel prepared(double p1, double p2, double p3, int32_t multiplier) {
  // The foreground rate comes from p2 and p3, the background rate from p1: 279, 50 and 10 with
  // multiplier 1 give 5 and 0.1.
  return CountEmissionModel(CountRates{foregroundRate(p2, p3, multiplier), backgroundRate(p1, multiplier)});
}

}  // namespace

TEST(CountModelValues, CapsTheWidthAndTruncatesTheMultiplier) {
  struct Case {
    double p4, p6;
    int32_t binSize;
    double width;
    int32_t multiplier;
  };
  // The width is P4 capped at 800, over the bin size: 1000 at bin size 50 gives 800 / 50 = 16, and
  // 100 at bin size 1000 gives 0.1. P6 loses its fraction: 2.9 counts as 2, so the foreground rate
  // is 10, not 14.5.
  const Case cases[] = {
      {1000, 1, 50, 16, 1}, {400, 1, 200, 2, 1},   {800, 1, 100, 8, 1},
      {100, 1, 1000, 0.1, 1}, {400, 2.9, 200, 2, 2}, {400, 2.0, 200, 2, 2},
  };
  for (const Case& c : cases) {
    const CountValues v = countValues({279, 50, 10, c.p4, 0, c.p6}, c.binSize);
    EXPECT_EQ(v.transition.width, c.width) << "P4 " << c.p4 << ", bin size " << c.binSize;
    EXPECT_EQ(v.rates.foreground, c.multiplier * 5.0) << "P6 " << c.p6;
    // The integer product is exact, which leaves one rounding, in the division. Another order of
    // operations could differ in the last bit, and EXPECT_EQ allows no difference.
    EXPECT_EQ(v.rates.background, (c.multiplier * 279) / 2790.0) << "P6 " << c.p6;
    EXPECT_EQ(v.transition.enter, 10 / 2790.0);
  }
  // Line 5 has no effect.
  const CountValues a = countValues({279, 50, 10, 400, 0, 1}, 200);
  const CountValues b = countValues({279, 50, 10, 400, -77, 1}, 200);
  EXPECT_EQ(a.transition.width, b.transition.width);
  EXPECT_EQ(a.rates.foreground, b.rates.foreground);
}

TEST(CountModelValues, RatesFromTheFirstThreeLinesAndTheMultiplier) {
  EXPECT_EQ(foregroundRate(50, 10, 1), 5);
  EXPECT_EQ(backgroundRate(279, 1), 0.1);
  EXPECT_EQ(foregroundRate(30, 10, 2), 6);
  EXPECT_EQ(backgroundRate(2790, 2), 2);
}

TEST(CountModelValues, RefusesTheFirstValueOutsideItsDomain) {
  struct Case {
    ParameterList parameters;
    const char* line;
  };
  // The third row pins the order of the checks: P1 = -1 and P2 = 0 are both bad, and the
  // foreground is the one named. P3 = 2790 makes the enter probability 2790 / 2790 = 1, and P4 = 0
  // makes the width zero and with it a.
  const Case cases[] = {
      {{279, 50, 10, 800, 0, 0.5}, "Invalid parameter multiplier (line 6) = 0.5: must be at least 1 and below 2147483648"},
      {{279, 0, 10, 800, 0, 1}, "Invalid parameter lambdaForeground = 0: must be positive and finite"},
      {{-1, 0, 10, 800, 0, 1}, "Invalid parameter lambdaForeground = 0: must be positive and finite"},
      {{0, 50, 10, 800, 0, 1}, "Invalid parameter lambdaBackground = 0: must be positive and finite"},
      {{279, 50, 2790, 800, 0, 1}, "Invalid parameter enterProbability = 1: must lie strictly between 0 and 1"},
      {{279, 50, 10, 0, 0, 1}, "Invalid parameter a = 0: must lie strictly between 0 and 1"},
  };
  for (const Case& c : cases) {
    try {
      countValues(c.parameters, 200);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.what(), std::string(c.line) + "\n");
      EXPECT_EQ(refusal.status(), 1);
    }
  }
}

TEST(CountRule, RefusesNegativeCountsOnly) {
  EXPECT_TRUE(CountRule.accepts(0));
  EXPECT_TRUE(CountRule.accepts(2147483647));
  EXPECT_FALSE(CountRule.accepts(-1));
  EXPECT_EQ(CountRule.refusal(-3, 17), "Negative count -3 at bin 17");
}

// w0 is the background's weight and w1 the foreground's. Zero goes wholly to the background and
// counts from 101 wholly to the foreground, so 100 is the last count left to weigh, whose
// arguments are the count, the foreground rate and the background rate.
TEST(CountModel, FixesZeroAndCountsAboveTheCeiling) {
  const CountEmissionModel model = prepared(279, 50, 10, 1);
  for (int32_t count : {101, 102, 1000, 2147483647}) {
    EXPECT_EQ(model.pairFor(count).w0, 0.0) << count;
    EXPECT_EQ(model.pairFor(count).w1, 1.0) << count;
  }
  EXPECT_EQ(model.pairFor(0).w0, 1.0);
  EXPECT_EQ(model.pairFor(0).w1, 0.0);
  // 100 is still weighed by the rates.
  EXPECT_GT(model.pairFor(100).w0, 0.0);
  EXPECT_EQ(model.pairFor(100).w0, CountEmissionModel::weigh(100, 5, 0.1).w0);
}

TEST(CountModel, WeighsACountByItsTwoPoissonProbabilities) {
  const CountEmissionModel model = prepared(279, 50, 10, 1);
  // pb is about 0.0905 and pf about 0.0337, so w0 is near 0.729. Both are written without
  // logPoisson, as a check independent of it, hence the tolerance below.
  const double pb = 0.1 * std::exp(-0.1), pf = 5 * std::exp(-5.0);
  const EmissionPair one = model.pairFor(1);
  EXPECT_NEAR(one.w0, pb / (pb + pf), 1e-12);
  EXPECT_EQ(one.w1, 1 - one.w0);
  const double lb = logPoisson(7, 0.1), lf = logPoisson(7, 5);
  // Exact equality holds while the model evaluates an expression that rounds like this one; a
  // rearranged formula may differ in the last bit.
  EXPECT_EQ(model.pairFor(7).w0, std::exp(lb) / (std::exp(lb) + std::exp(lf)));

  const CountEmissionModel equal = prepared(2790, 10, 10, 1);  // both rates 1
  for (int32_t count = 1; count <= CountCeiling; ++count) {
    EXPECT_EQ(equal.pairFor(count).w0, 0.5) << count;
    EXPECT_EQ(equal.pairFor(count).w1, 0.5) << count;
  }
}

TEST(CountModel, UnderflowGivesExactPairsAndNeverNaN) {
  // Background rate 1e-300: its probabilities of counts from 3 on underflow to 0.
  const EmissionPair foreground = CountEmissionModel::weigh(5, 5, 1e-300);
  EXPECT_EQ(foreground.w0, 0.0);
  EXPECT_EQ(foreground.w1, 1.0);
  const EmissionPair background = CountEmissionModel::weigh(5, 1e-300, 5);
  EXPECT_EQ(background.w0, 1.0);
  EXPECT_EQ(background.w1, 0.0);
  // Both underflow: the ratio comes from the logarithms.
  const EmissionPair both = CountEmissionModel::weigh(100, 2e-300, 1e-300);
  const double lf = logPoisson(100, 2e-300), lb = logPoisson(100, 1e-300);
  EXPECT_EQ(both.w0, 1 / (1 + std::exp(lf - lb)));
  EXPECT_EQ(both.w1, 1 - both.w0);
  EXPECT_FALSE(std::isnan(both.w0));
  const EmissionPair even = CountEmissionModel::weigh(50, 1e-300, 1e-300);
  EXPECT_EQ(even.w0, 0.5);
}
