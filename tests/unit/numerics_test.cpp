// Log-gamma, the Poisson log-probability and the uniform generator.
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace tessel;

// Compares log-gamma and the Poisson formula with closed forms and the standard library, then pins
// the generator's integer state and output exactly. The generator tests keep its three components
// in a State, step it with draw, and check both the returned fraction and the components left
// behind. Seeding is checked by replaying std::rand from the same seed, and jumping ahead by
// comparison with single steps.
TEST(Gammaln, MatchesKnownValues) {
  struct Case {
    double x, expected, tolerance;
  };
  // Gamma(11) is 10! = 3628800, and Gamma(0.5) is the square root of pi, hence half its logarithm.
  const Case cases[] = {
      {1, 0, 2e-15},
      {2, 0, 2e-15},
      {3, std::log(2.0), 2e-15},
      {11, std::log(3628800.0), 1e-12},
      {101, std::lgamma(101.0), 1e-9},
      {0.5, 0.5 * std::log(M_PI), 1e-9},
  };
  for (const Case& c : cases) EXPECT_NEAR(gammaln(c.x), c.expected, c.tolerance) << "x = " << c.x;
  // The scale constant makes the series exactly 0 at 1.
  EXPECT_EQ(gammaln(1), 0.0);
}

TEST(LogPoisson, MatchesTheDefinition) {
  EXPECT_NEAR(logPoisson(0, 3.5), -3.5, 1e-15);
  EXPECT_NEAR(logPoisson(1, 1), -1, 1e-15);
  EXPECT_NEAR(logPoisson(3, 2), 3 * std::log(2.0) - 2 - std::log(6.0), 1e-14);
  // The error at 100 is exactly the series' error at 101.
  const double exact = 100 * std::log(50.0) - 50 - std::lgamma(101.0);
  EXPECT_NEAR(logPoisson(100, 50) - exact, -(gammaln(101) - std::lgamma(101.0)), 1e-12);
  EXPECT_EQ(logPoisson(4, 0), -std::numeric_limits<double>::infinity());
  // The largest 32-bit count does not overflow k + 1.
  EXPECT_TRUE(std::isfinite(logPoisson(2147483647, 1e9)));
}

namespace {

// The components are signed and may be negative, since % in C++ keeps the sign of the dividend.
struct State {
  int32_t s1, s2, s3;
};

double draw(State& s) { return unran(&s.s1, &s.s2, &s.s3); }

double fraction(double x) { return x - std::floor(x); }

}  // namespace

TEST(Unran, StepsEachComponentAndSumsTheFractions) {
  State s{1, 1, 1};
  EXPECT_EQ(draw(s), fraction(171 / 30269.0 + 172 / 30307.0 + 170 / 30323.0));
  EXPECT_EQ(s.s1, 171);
  EXPECT_EQ(s.s2, 172);
  EXPECT_EQ(s.s3, 170);
  const double second = draw(s);
  EXPECT_EQ(s.s1, 171 * 171 % 30269);
  EXPECT_EQ(s.s2, 172 * 172 % 30307);
  EXPECT_EQ(s.s3, 170 * 170 % 30323);
  EXPECT_EQ(second, fraction((s.s1 / 30269.0 + s.s2 / 30307.0) + s.s3 / 30323.0));
}

TEST(Unran, NegativeSumsWrapIntoTheUnitInterval) {
  // rand() values of 0 give the seeds (1, -1, 0).
  State s{1, -1, 0};
  const double first = draw(s);
  EXPECT_EQ(s.s1, 171);
  EXPECT_EQ(s.s2, -172);
  EXPECT_EQ(s.s3, 0);
  // The sum is about 0.005649 - 0.005675 = -0.000026, so the draw is just below 1.
  EXPECT_EQ(first, 1 + (171 / 30269.0 - 172 / 30307.0));
  EXPECT_LT(first, 1.0);
  for (int i = 0; i < 10000; ++i) {
    const double u = draw(s);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    ASSERT_EQ(s.s3, 0);
    // 30307 is prime, so a non-zero remainder times 172 never becomes a multiple of it: this
    // component stays negative and never reaches 0.
    ASSERT_LT(s.s2, 0);
  }
}

TEST(Unran, FirstProductsWrapAroundIn32Bits) {
  // rand() = 2^31 - 1 gives s1 = -2^31 after the wrapping + 1, and s2 = 2^31 - 2.
  State s{std::numeric_limits<int32_t>::min(), 2147483646, 2147483647};
  // Multiplies in 64 bits and then cuts to 32, so the expected wrap-around involves no signed
  // overflow. For -2^31 times 171 the low 32 bits are again -2^31, and the remainder is taken from
  // that.
  auto wrapped = [](int64_t component, int64_t multiplier, int64_t modulus) {
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(component * multiplier));
    return static_cast<int32_t>(product % modulus);
  };
  // Worked out before the draw, which overwrites the components.
  const int32_t e1 = wrapped(s.s1, 171, 30269), e2 = wrapped(s.s2, 172, 30307), e3 = wrapped(s.s3, 170, 30323);
  const double u = draw(s);
  EXPECT_EQ(s.s1, e1);
  EXPECT_EQ(s.s2, e2);
  EXPECT_EQ(s.s3, e3);
  EXPECT_GT(s.s1, -30269);
  EXPECT_LT(s.s2, 30307);
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST(Unran, AZeroComponentStaysZero) {
  // 30269 * 171 is a multiple of the modulus 30269, so the first step already gives 0.
  State s{30269, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(draw(s), 0.0);
    EXPECT_EQ(s.s1, 0);
  }
}

TEST(SeedGenerator, TakesThreeRandValuesInOrder) {
  std::srand(42);
  const int a = std::rand(), b = std::rand(), c = std::rand();
  std::srand(42);
  State s{};
  seedGenerator(&s.s1, &s.s2, &s.s3);
  EXPECT_EQ(s.s1, a + 1);
  EXPECT_EQ(s.s2, b - 1);
  EXPECT_EQ(s.s3, c);
}

TEST(AdvanceGeneratorBy, JumpsLikeThatManySingleSteps) {
  // Valid once each component lies within its modulus, as after the first draw.
  const State starts[] = {{1, 1, 1}, {30268, -30306, 30322}, {-5, 0, 17}, {12345, 23456, -30000}};
  for (const State& start : starts)
    for (uint32_t k : {0u, 1u, 2u, 7u, 100u, 65537u, 1000003u}) {
      // Both copies start equal, so k = 0 must leave the state alone, and negative components must
      // keep their sign through the jump.
      State stepped = start, jumped = start;
      for (uint32_t i = 0; i < k; ++i) advanceGenerator(&stepped.s1, &stepped.s2, &stepped.s3);
      advanceGeneratorBy(k, &jumped.s1, &jumped.s2, &jumped.s3);
      EXPECT_EQ(jumped.s1, stepped.s1) << k;
      EXPECT_EQ(jumped.s2, stepped.s2) << k;
      EXPECT_EQ(jumped.s3, stepped.s3) << k;
    }
}
