// The sampled path of the chain of many states: the share of seeds in which a
// bin takes a state, or an interval lies wholly in a set, against the exact
// posterior (a loose statistical bound), and the same path from the same seed.
#include "chaincases.hpp"
#include "chainposterior.hpp"
#include "chainsampler.hpp"
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chaintest;

namespace {

// Five standard deviations of a share of n draws, and one draw more.
bool withinBound(double share, double p, int n) {
  // At p = 0.5 and n = 4000 the bound is 0.0395 + 0.00025. At p = 0 or 1 the deviation is 0, and
  // the extra draw alone is left for rounding in the posterior.
  return std::fabs(share - p) <= 5 * std::sqrt(p * (1 - p) / n) + 1.0 / n;
}

TEST(SampledPath, SharesOfSeedsMatchThePosterior) {
  const StateChain chain = randomChain({2, 3}, 31, true);
  const ClassEmissions emissions = randomClasses(chain.states(), 9, 32);
  const std::vector<int32_t> classOf = randomClassesOfBins(60, 9, 33);
  const int K = chain.states();
  const size_t L = classOf.size();
  const StateMask foreground = chain.whereFactor(0, {1});

  std::vector<std::vector<double>> posterior(L);
  // Both ends belong to the interval: the second has two bins, and the last ends at the chain's
  // final bin, 59.
  std::vector<ChainInterval> intervals = {{3, 9, foreground}, {20, 21, foreground}, {30, 45, foreground}, {50, 59, foreground}};
  ChainPosteriorRequest request;
  request.intervals = &intervals;
  // The values are copied out bin by bin, to be compared after all the paths are drawn.
  request.eachBin = [&](int32_t bin, std::span<const double> p) { posterior[static_cast<size_t>(bin)].assign(p.begin(), p.end()); };
  chainPosterior(classOf, chain, emissions, request);

  constexpr int Seeds = 4000;
  std::vector<std::vector<int>> taken(L, std::vector<int>(static_cast<size_t>(K)));
  std::vector<int> whole(intervals.size()), touched(intervals.size());
  std::vector<int32_t> path(L);
  // Each seed gives one whole path, so the draws behind a share are separate, though bins within
  // one path are not. The seed must be set before the generator is taken.
  for (uint32_t seed = 1; seed <= Seeds; ++seed) {
    seedStandardGenerator(seed);
    Generator g = seededGenerator();
    sampleChainPath(classOf, chain, emissions, path, g, {{}, 7});
    for (size_t i = 0; i < L; ++i) ++taken[i][static_cast<size_t>(path[i])];
    for (size_t r = 0; r < intervals.size(); ++r) {
      // An interval counts as whole if no bin leaves the foreground, and as touched if at least
      // one bin is in it.
      bool all = true, any = false;
      for (int32_t i = intervals[r].first; i <= intervals[r].last; ++i) {
        all = all && foreground.contains(path[static_cast<size_t>(i)]);
        any = any || foreground.contains(path[static_cast<size_t>(i)]);
      }
      whole[r] += all;
      touched[r] += any;
    }
  }
  for (size_t i = 0; i < L; ++i)
    for (int x = 0; x < K; ++x) {
      const double share = static_cast<double>(taken[i][static_cast<size_t>(x)]) / Seeds;
      EXPECT_TRUE(withinBound(share, posterior[i][static_cast<size_t>(x)], Seeds))
          << "bin " << i << " state " << x << ": " << share << " of the paths, posterior " << posterior[i][static_cast<size_t>(x)];
    }
  for (size_t r = 0; r < intervals.size(); ++r) {
    // The chance of some foreground is 1 - exp(logNone). Taken with expm1 it keeps its digits when
    // logNone is near 0: -1e-20 gives 1e-20, where the plain difference gives 0.
    const double all = std::exp(intervals[r].logAll), any = -std::expm1(intervals[r].logNone);
    EXPECT_TRUE(withinBound(static_cast<double>(whole[r]) / Seeds, all, Seeds)) << "interval " << r << " all foreground";
    EXPECT_TRUE(withinBound(static_cast<double>(touched[r]) / Seeds, any, Seeds)) << "interval " << r << " holds foreground";
  }
}

TEST(SampledPath, TheSameSeedGivesTheSamePath) {
  const StateChain chain = randomChain({4, 7}, 41);
  const ClassEmissions emissions = randomClasses(chain.states(), 30, 42);
  const std::vector<int32_t> classOf = randomClassesOfBins(20000, 30, 43);
  // Returns the path with the conditional probabilities, so the equalities below cover both; the
  // test of another seed looks at the path alone.
  const auto pathOf = [&](uint32_t seed, int32_t checkpoint) {
    seedStandardGenerator(seed);
    Generator g = seededGenerator();
    std::vector<int32_t> path(classOf.size());
    std::vector<double> conditional(classOf.size());
    sampleChainPath(classOf, chain, emissions, path, g, {{{chain.whereFactor(0, {1, 2, 3}), conditional}}, checkpoint});
    return std::make_pair(path, conditional);
  };
  const auto first = pathOf(7, 256);
  EXPECT_EQ(pathOf(7, 256), first);
  EXPECT_EQ(pathOf(7, 1), first);   // the checkpoints change nothing
  EXPECT_NE(pathOf(8, 256).first, first.first);
  // One draw a bin: the generator ends where as many draws take it.
  seedStandardGenerator(7);
  // The copy is made before sampling, so both generators start from the same state. After 20000
  // bins and 20000 advances, all three state words must agree; a draw skipped or added at some bin
  // would set them apart.
  Generator g = seededGenerator(), expected = g;
  std::vector<int32_t> path(classOf.size());
  sampleChainPath(classOf, chain, emissions, path, g);
  for (size_t i = 0; i < classOf.size(); ++i) expected.advance();
  EXPECT_EQ(std::make_tuple(g.s1, g.s2, g.s3), std::make_tuple(expected.s1, expected.s2, expected.s3));
}

}  // namespace
