// The count model of tessel: its parameters and its emission pairs.
#include "countmodel.hpp"
#include "countparameters.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CountEmissionModel prepared(double p1, double p2, double p3, int32_t multiplier, std::string* line = nullptr) {
  CountEmissionModel model(p1, p2, p3, multiplier);
  testing::internal::CaptureStdout();
  model.prepare();
  const std::string printed = testing::internal::GetCapturedStdout();
  if (line) *line = printed;
  return model;
}

}  // namespace

TEST(CountModelValues, CapsTheWidthAndTruncatesTheMultiplier) {
  struct Case {
    double p4, p6;
    int32_t binSize;
    double width;
    int32_t multiplier;
  };
  const Case cases[] = {
      {1000, 1, 50, 16, 1}, {400, 1, 200, 2, 1},   {800, 1, 100, 8, 1},
      {100, 1, 1000, 0.1, 1}, {400, 2.9, 200, 2, 2}, {400, 2.0, 200, 2, 2},
  };
  for (const Case& c : cases) {
    const CountModelValues v = countModelValues({279, 50, 10, c.p4, 0, c.p6}, c.binSize);
    EXPECT_EQ(v.width, c.width) << "P4 " << c.p4 << ", bin size " << c.binSize;
    EXPECT_EQ(v.multiplier, c.multiplier) << "P6 " << c.p6;
    EXPECT_EQ(v.p1, 279);
    EXPECT_EQ(v.p2, 50);
    EXPECT_EQ(v.p3, 10);
  }
  // Line 5 has no effect.
  const CountModelValues a = countModelValues({279, 50, 10, 400, 0, 1}, 200);
  const CountModelValues b = countModelValues({279, 50, 10, 400, -77, 1}, 200);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.multiplier, b.multiplier);
}

TEST(CountModel, PrintsItsRates) {
  std::string line;
  CountEmissionModel model = prepared(279, 50, 10, 1, &line);
  EXPECT_EQ(line, "lambda foreground = 5, lambda background = 0.1\n");
  model = prepared(2790, 30, 10, 2, &line);
  EXPECT_EQ(model.lambdaForeground(), 6);
  EXPECT_EQ(model.lambdaBackground(), 2);
  EXPECT_EQ(line, "lambda foreground = 6, lambda background = 2\n");
}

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
  const double pb = 0.1 * std::exp(-0.1), pf = 5 * std::exp(-5.0);
  const EmissionPair one = model.pairFor(1);
  EXPECT_NEAR(one.w0, pb / (pb + pf), 1e-12);
  EXPECT_EQ(one.w1, 1 - one.w0);
  const double lb = logPoisson(7, 0.1), lf = logPoisson(7, 5);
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
