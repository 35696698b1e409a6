// The path sampler on small chains, with models whose pairs the test fixes.
#include "console.hpp"
#include "refusal.hpp"
#include "sampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

using namespace tessel;

namespace {

// Pairs fixed per value; 0 is (1, 0). Records every call.
struct FixedModel {
  std::map<int32_t, EmissionPair> pairs;
  mutable std::vector<int32_t> asked;

  EmissionPair pairFor(int32_t value) const {
    asked.push_back(value);
    if (value == 0) return CertainBackground;
    return pairs.at(value);
  }
};

struct Sampled {
  std::vector<int32_t> states;
  std::vector<double> probabilities;
  std::vector<int32_t> binValues;
};

// The records applied as the reader applies them (truncated, a later record
// for a bin winning), then one sampler call.
Sampled sample(FixedModel& model, const std::vector<int32_t>& bins, const std::vector<double>& values,
               int32_t L, double enterNumerator, double width, unsigned seed) {
  BinValueArray binValues(L);
  for (size_t k = 0; k < bins.size(); ++k) binValues[bins[k]] = static_cast<int32_t>(values[k]);
  PathArrays path(L);
  std::srand(seed);
  pathFinder(binValues, model, transitionInBins(enterNumerator, width), path);
  Sampled run;
  run.states.assign(path.states.data(), path.states.data() + L);
  run.probabilities.assign(path.probabilities.data(), path.probabilities.data() + L);
  run.binValues.assign(binValues.data(), binValues.data() + L);
  return run;
}

// The first uniform draw of a sampler call after srand(seed).
double firstDraw(unsigned seed) {
  std::srand(seed);
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);
  return unran(&s1, &s2, &s3);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(PathFinder, OneBinIsBackgroundAfterOneDraw) {
  FixedModel model;
  const Sampled run = sample(model, {0}, {42.0}, 1, 279, 1, 5);
  EXPECT_EQ(run.probabilities[0], 0.0);
  EXPECT_EQ(run.states[0], 0);
  EXPECT_EQ(run.binValues[0], 42);
  EXPECT_TRUE(model.asked.empty());
  // Three rand() calls seeded the call.
  std::srand(5);
  for (int i = 0; i < 3; ++i) std::rand();
  const int fourth = std::rand();
  std::srand(5);
  FixedModel again;
  sample(again, {}, {}, 1, 279, 1, 5);
  EXPECT_EQ(std::rand(), fourth);
}

TEST(PathFinder, TwoBinsGiveTheHandComputedProbability) {
  // enterProbability 0.1, a = 0.5; bin 1 weighs (0.25, 0.75): forward values
  // ln(0.25 x 0.9) and ln(0.75 x 0.1), so bin 1 is foreground with 0.25.
  FixedModel model;
  model.pairs[5] = makePair(0.25, 0.75);
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    const Sampled run = sample(model, {1}, {5.9}, 2, 279, 1, seed);
    EXPECT_NEAR(run.probabilities[1], 0.25, 1e-15);
    EXPECT_EQ(run.states[1], 1 - run.probabilities[1] >= firstDraw(seed) ? 0 : 1);
    EXPECT_EQ(run.probabilities[0], 0.0);
    EXPECT_EQ(run.states[0], 0);
  }
}

TEST(PathFinder, AsksForThePairOfEveryBinButTheFirstInOrder) {
  FixedModel model;
  model.pairs = {{3, makePair(0.5, 0.5)}, {7, makePair(0.4, 0.6)}, {-2, makePair(0.5, 0.5)}};
  // Values truncate toward zero; a later record for a bin overwrites an earlier one.
  const Sampled run = sample(model, {0, 2, 3, 4, 5, 2}, {9.5, 1.0, 7.9, -0.5, -2.5, 3.2}, 7, 279, 2, 1);
  EXPECT_EQ(run.binValues, (std::vector<int32_t>{9, 0, 3, 7, 0, -2, 0}));
  EXPECT_EQ(model.asked, (std::vector<int32_t>{0, 3, 7, 0, -2, 0}));
  for (int32_t s : run.states) EXPECT_TRUE(s == 0 || s == 1);
}

TEST(PathFinder, ZeroWeightsGiveCertainBins) {
  FixedModel model;
  model.pairs = {{150, makePair(0.0, 1.0)}, {3, makePair(1.0, 0.0)}, {4, makePair(0.5, 0.5)}};
  const Sampled run = sample(model, {2, 3, 4, 6, 9}, {150, 3, 4, 150, 150}, 10, 10, 4, 11);
  for (int32_t bin : {2, 6, 9}) {
    EXPECT_EQ(run.probabilities[bin], 1.0) << bin;
    EXPECT_EQ(run.states[bin], 1) << bin;
  }
  for (int32_t bin : {0, 1, 3, 5, 7, 8}) {
    EXPECT_EQ(run.probabilities[bin], 0.0) << bin;
    EXPECT_EQ(run.states[bin], 0) << bin;
  }
  EXPECT_GT(run.probabilities[4], 0.0);
  EXPECT_LT(run.probabilities[4], 1.0);
}

TEST(PathFinder, NoDataGivesBackgroundEverywhere) {
  FixedModel model;
  const Sampled run = sample(model, {}, {}, 1000, 10, 4, 3);
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(run.probabilities[i], 0.0);
    ASSERT_EQ(run.states[i], 0);
    ASSERT_EQ(run.binValues[i], 0);
  }
}

TEST(PathFinder, NotANumberWeightsRunUpToTheNextCertainBin) {
  FixedModel model;
  model.pairs = {{9, makePair(NaN, NaN)}, {5, makePair(0.3, 0.7)}, {150, makePair(0.0, 1.0)}};
  // Bins 2 and 3 are NaN, bin 4 weighs normally but follows NaN, bin 5 resets.
  const Sampled run = sample(model, {1, 2, 3, 4, 5, 6}, {5, 9, 5, 5, 150, 5}, 8, 10, 4, 3);
  for (int32_t bin : {2, 3, 4}) {
    EXPECT_TRUE(std::isnan(run.probabilities[bin])) << bin;
    EXPECT_EQ(run.states[bin], 1) << bin;
  }
  EXPECT_EQ(run.probabilities[5], 1.0);
  EXPECT_FALSE(std::isnan(run.probabilities[6]));
  EXPECT_FALSE(std::isnan(run.probabilities[1]));
  EXPECT_GT(run.probabilities[1], 0.0);
}

TEST(Transition, StayProbabilityHalvesOverTheWidth) {
  EXPECT_EQ(formatNumber(transitionInBins(10, 4).stay), "0.840896");
  EXPECT_EQ(formatNumber(transitionInBins(10, 0.1).stay), "0.000976562");
  EXPECT_EQ(transitionInBins(10, 1).stay, 0.5);
  EXPECT_EQ(transitionInBins(279, 1).enter, 0.1);
  // The width parameter is capped at 800 positions, then divided by the bin size.
  const Transition capped = transitionFor(279, 5000, 200);
  EXPECT_EQ(capped.cappedWidth, 800);
  EXPECT_EQ(capped.width, 4);
  EXPECT_THROW(transitionFor(2790, 800, 200), Refusal);  // enterProbability 1
  EXPECT_THROW(transitionFor(279, 0, 200), Refusal);     // a = 0
}

TEST(PathFinder, AnEnterProbabilityNearTheSmallestDoubleGivesNoNaN) {
  // a / enterProbability overflows to infinity; the ratio is applied as its logarithm.
  FixedModel model;
  model.pairs = {{3, makePair(0.3, 0.7)}, {150, makePair(0.0, 1.0)}};
  for (unsigned seed = 0; seed < 20; ++seed) {
    const Sampled run = sample(model, {1, 3}, {3, 150}, 4, 1e-320, 4, seed);
    for (int32_t bin = 0; bin < 4; ++bin) {
      EXPECT_GE(run.probabilities[bin], 0.0) << bin;
      EXPECT_LE(run.probabilities[bin], 1.0) << bin;
    }
    EXPECT_EQ(run.probabilities[3], 1.0);
    // Bin 2 holds no data and cannot enter the foreground of bin 3 at that
    // probability unless it was foreground itself: not certain either way.
    EXPECT_EQ(run.states[0], 0);
  }
}
