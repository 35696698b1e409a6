// The chain of many states against the sum over every path of tiny chains,
// dense and factored: each bin's posterior and a state set's, the most
// probable path, every interval's probabilities, the log-likelihood and the
// fit's expected counts, at several checkpoint spacings and part cuts.
#include "chaincases.hpp"
#include "chaincounts.hpp"
#include "chainposterior.hpp"
#include "chainsampler.hpp"
#include "chainviterbi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace chaintest;

namespace {

// One chain and its data in recipe form; build() turns it into the objects under test. The product
// of factorStates is the number of states K.
struct TinyCase {
  const char* name;
  std::vector<int> factorStates;
  bool sparse;
  uint32_t seed;
  int classes;               // random classes, class 0 without data
  std::vector<int> certain;  // further classes, each allowing this one state
  // One class for each bin, so its size is the number of bins. Ids run over the random classes
  // first, then the certain ones: with classes 7 and certain {2}, id 7 is the class that allows
  // only state 2.
  std::vector<int32_t> classOf;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const TinyCase& c, std::ostream* os) { *os << c.name; }

struct Built {
  StateChain chain;
  ClassEmissions emissions;
  StateMask mask;  // the states whose first factor is not 0 ("foreground")
};

// Deterministic: the same case gives the same chain, classes and mask, so the tests that call it
// check the same model. The classes draw from seed + 1, so they do not repeat the random numbers
// behind the transitions.
Built build(const TinyCase& c) {
  StateChain chain = randomChain(c.factorStates, c.seed, c.sparse);
  ClassEmissions emissions = randomClasses(chain.states(), c.classes, c.seed + 1);
  for (int state : c.certain) {
    // Value-initialised to 0, so after the next line only this state has any weight and every path
    // elsewhere has probability exactly 0.
    std::vector<double> weights(static_cast<size_t>(chain.states()));
    weights[static_cast<size_t>(state)] = 1;
    emissions.addScaled(weights, -2.5);
  }
  // A chain of one factor takes states 1 and 2 only, so in dense6 states 3 to 5 lie outside the
  // set. This has to come before the return, which moves the chain away.
  const StateMask mask = chain.factorCount() == 1 ? StateMask{0b110} : chain.where([](std::span<const int> digits) {
    return digits[0] != 0;
  });
  return {std::move(chain), std::move(emissions), mask};
}

// Keep these tiny: sumOverPaths visits K to the power of the bin count, which is already 6^7 =
// 279936 paths for dense6 and 8^6 = 262144 for factored2x2x2. A class id must stay below classes
// plus the size of certain.
const std::vector<TinyCase> Cases = {
    {"dense3", {3}, false, 11, 7, {2}, {1, 3, 0, 7, 2, 6, 4}},
    {"dense3_sparse_one_bin", {3}, true, 12, 4, {}, {3}},
    {"dense3_two_bins_without_data", {3}, true, 13, 4, {}, {0, 0}},
    {"dense6", {6}, false, 14, 8, {0, 5}, {2, 8, 1, 0, 9, 3, 6}},
    {"factored2x3", {2, 3}, true, 15, 8, {0}, {5, 1, 8, 0, 3, 8, 6}},
    {"factored3x2", {3, 2}, false, 16, 7, {4}, {1, 2, 7, 3, 0, 6, 7}},
    {"factored2x2x2", {2, 2, 2}, true, 17, 6, {0}, {1, 6, 3, 0, 4, 2}},
};

class TinyChain : public ::testing::TestWithParam<TinyCase> {};

TEST_P(TinyChain, PosteriorsAndIntervalsMatchTheSumOverEveryPath) {
  const Built b = build(GetParam());
  const std::vector<int32_t>& classOf = GetParam().classOf;
  const PathSums sums = sumOverPaths(b.chain, b.emissions, classOf, b.mask);
  const int K = b.chain.states();
  const int32_t L = static_cast<int32_t>(classOf.size());
  // The expected sums are computed once, outside the loop, because the spacing must not change any
  // result. 256 exceeds the longest case, 7 bins.
  for (int32_t checkpoint : {1, 2, 3, 256}) {
    SCOPED_TRACE("checkpoints every " + std::to_string(checkpoint) + " bins");
    // Filled with -1, which no probability can equal, so a bin that is never written fails the
    // comparison.
    std::vector<double> foreground(static_cast<size_t>(L), -1), everything(static_cast<size_t>(L), -1);
    std::vector<std::vector<double>> seen(static_cast<size_t>(L));
    std::vector<ChainInterval> intervals;
    // Both ends are inclusive and single bins count, giving L(L + 1) / 2 intervals, 28 for 7 bins.
    for (int32_t first = 0; first < L; ++first)
      for (int32_t last = first; last < L; ++last) intervals.push_back({first, last, b.mask});
    ChainPosteriorRequest request;
    // The results are read back from these two local vectors after the call, so they must outlive
    // it.
    request.masks = {{b.mask, foreground}, {b.chain.allStates(), everything}};
    request.intervals = &intervals;
    std::vector<int32_t> order;
    request.eachBin = [&](int32_t bin, std::span<const double> posterior) {
      order.push_back(bin);
      seen[static_cast<size_t>(bin)].assign(posterior.begin(), posterior.end());
    };
    request.checkpointBins = checkpoint;
    const double logLikelihood = chainPosterior(classOf, b.chain, b.emissions, request);
    EXPECT_TRUE(closeTo(logLikelihood, sums.logLikelihood)) << logLikelihood << " vs " << sums.logLikelihood;
    for (int32_t i = 0; i < L; ++i) {
      EXPECT_EQ(order[static_cast<size_t>(i)], L - 1 - i);  // from the last bin down
      double inMask = 0;
      for (int x = 0; x < K; ++x) {
        EXPECT_TRUE(closeTo(seen[static_cast<size_t>(i)][static_cast<size_t>(x)], sums.posterior[static_cast<size_t>(i)][static_cast<size_t>(x)]))
            << "bin " << i << " state " << x;
        if (b.mask.contains(x)) inMask += sums.posterior[static_cast<size_t>(i)][static_cast<size_t>(x)];
      }
      EXPECT_TRUE(closeTo(foreground[static_cast<size_t>(i)], inMask)) << "bin " << i;
      // Compared exactly, not within a tolerance: the set of all states must give 1 itself, not a
      // sum that rounds near it.
      EXPECT_EQ(everything[static_cast<size_t>(i)], 1.0) << "bin " << i;
    }
    for (const ChainInterval& interval : intervals) {
      // Shares of the total over all paths, so probabilities given the data; the classes' log
      // scales cancel and are not added here.
      const double all = sums.allIn[static_cast<size_t>(interval.first)][static_cast<size_t>(interval.last)];
      const double none = sums.noneIn[static_cast<size_t>(interval.first)][static_cast<size_t>(interval.last)];
      const std::string where = "interval " + std::to_string(interval.first) + "-" + std::to_string(interval.last);
      // Impossible intervals need an exact check, since closeTo's tolerance becomes infinite
      // against -infinity and would accept any finite value. In dense3, bin 3 is certain to be
      // state 2, inside the mask, so every interval covering it has none == 0.
      if (all == 0) {
        EXPECT_EQ(interval.logAll, -std::numeric_limits<double>::infinity()) << where;
      } else {
        EXPECT_TRUE(closeTo(interval.logAll, std::log(all))) << where << ": " << interval.logAll << " vs " << std::log(all);
      }
      if (none == 0) {
        EXPECT_EQ(interval.logNone, -std::numeric_limits<double>::infinity()) << where;
      } else {
        EXPECT_TRUE(closeTo(interval.logNone, std::log(none))) << where << ": " << interval.logNone << " vs " << std::log(none);
      }
    }
  }
}

TEST_P(TinyChain, ViterbiFindsTheMostProbablePath) {
  const Built b = build(GetParam());
  const std::vector<int32_t>& classOf = GetParam().classOf;
  const PathSums sums = sumOverPaths(b.chain, b.emissions, classOf, b.mask);
  // With two paths nearly level, rounding could choose either. If only one path is possible, the
  // second stays at -infinity and the check passes.
  ASSERT_GT(sums.bestLogProbability - sums.secondLogProbability, 1e-9) << "a case whose best path is not unique";
  for (int32_t checkpoint : {1, 2, 3, 256}) {
    SCOPED_TRACE("checkpoints every " + std::to_string(checkpoint) + " bins");
    std::vector<int32_t> path(classOf.size(), -1);
    const double logProbability = chainViterbi(classOf, b.chain, b.emissions, path, checkpoint);
    EXPECT_EQ(path, sums.best);
    EXPECT_TRUE(closeTo(logProbability, sums.bestLogProbability)) << logProbability << " vs " << sums.bestLogProbability;
  }
}

TEST_P(TinyChain, ExpectedCountsMatchTheSumOverEveryPath) {
  const Built b = build(GetParam());
  const std::vector<int32_t>& classOf = GetParam().classOf;
  const PathSums sums = sumOverPaths(b.chain, b.emissions, classOf, b.mask);
  const int64_t L = static_cast<int64_t>(classOf.size());
  // A part can end only after a bin of certain state. In dense3 that is bin 3, so lengths 1 and 2
  // give bins 0-3 and 4-6, while 1 << 18 leaves one part.
  for (int64_t partBins : {1, 2, 1 << 18})
    for (int32_t checkpoint : {1, 3, 256}) {
      SCOPED_TRACE("parts of " + std::to_string(partBins) + ", checkpoints every " + std::to_string(checkpoint));
      std::vector<WideChainPart> parts;
      appendStateChainParts(classOf.data(), L, b.emissions, partBins, parts);
      StateChainCounts counts(b.chain, b.emissions.classCount());
      ChainCountsWork work;
      for (const WideChainPart& part : parts) {
        // Fresh counts for each part, merged by add(), must equal those of an uncut chain,
        // including the transition that crosses each cut.
        StateChainCounts partCounts(b.chain, b.emissions.classCount());
        addChainPart(part, b.chain, b.emissions, work, partCounts, checkpoint);
        counts.add(partCounts);
      }
      // The counted likelihood leaves out the classes' log scales, so they are added back once per
      // bin, as sumOverPaths does.
      double logScales = 0;
      for (int32_t c : classOf) logScales += b.emissions.logScaleOf(c);
      EXPECT_TRUE(closeTo(counts.scaledLogLikelihood + logScales, sums.logLikelihood));
      // Bins of class 0 count too, although they carry no data.
      EXPECT_EQ(counts.weighedBins, L);
      for (size_t k = 0; k < sums.occupancy.size(); ++k)
        EXPECT_TRUE(closeTo(counts.occupancy[k], sums.occupancy[k])) << "class " << k / b.chain.states() << " state " << k % b.chain.states();
      for (size_t x = 0; x < sums.start.size(); ++x) EXPECT_TRUE(closeTo(counts.start[x], sums.start[x])) << "start " << x;
      for (size_t f = 0; f < sums.transitions.size(); ++f)
        for (size_t k = 0; k < sums.transitions[f].size(); ++k)
          EXPECT_TRUE(closeTo(counts.transitions[f][k], sums.transitions[f][k]))
              << "factor " << f << " transition " << k << ": " << counts.transitions[f][k] << " vs " << sums.transitions[f][k];
    }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Chains, TinyChain, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TinyCase>& info) { return std::string(info.param.name); });

// Exact ties: every path of a chain without data and of uniform transitions
// is as probable as every other, and the lowest-numbered states win, at each
// bin and at the last; with a class that favours a state, the path keeps to it
// where the tie is only among predecessors.
TEST(StateChainViterbi, TiesGoToTheLowestNumberedState) {
  const FactorChain two{2, {0.5, 0.5, 0.5, 0.5}}, three{3, std::vector<double>(9, 1.0 / 3)};
  struct Tie {
    const char* name;
    StateChain chain;
    bool favourLast;  // bin 3 of class 1, which weighs the last state 1 and the others 0.5
    std::vector<int32_t> path;
  };
  // In the favoured case state 5 weighs 1 against 0.5 at bin 3, so the path must visit it; the
  // bins before and after are still tied and go to state 0.
  const std::vector<Tie> ties = {
      {"dense", StateChain::dense({0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}), false, {0, 0, 0, 0, 0}},
      {"factored", StateChain({1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6}, {two, three}), false, {0, 0, 0, 0, 0}},
      {"factored_favoured", StateChain({1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6}, {two, three}), true, {0, 0, 0, 5, 0}},
  };
  for (const Tie& tie : ties) {
    const int K = tie.chain.states();
    ClassEmissions emissions(K);
    emissions.addUnweighed();
    std::vector<double> favoured(static_cast<size_t>(K), 0.5);
    favoured.back() = 1;
    emissions.addScaled(favoured, 0);
    const std::vector<int32_t> classOf = {0, 0, 0, tie.favourLast ? 1 : 0, 0};
    for (int32_t checkpoint : {1, 2, 256}) {
      std::vector<int32_t> path(classOf.size(), -1);
      chainViterbi(classOf, tie.chain, emissions, path, checkpoint);
      EXPECT_EQ(path, tie.path) << tie.name << ", checkpoints every " << checkpoint;
    }
  }
}

// Parts begin only after bins of certain state: one from bin 0, then after
// the first certain bin at or after each multiple of the part length.
TEST(StateChainParts, CutOnlyAfterCertainBins) {
  ClassEmissions emissions(2);
  emissions.addUnweighed();            // 0
  emissions.addScaled({{1, 0}}, 0);    // 1: certain state 0
  emissions.addScaled({{0, 1}}, 0);    // 2: certain state 1
  emissions.addScaled({{1, 0.5}}, 0);  // 3
  // The certain bins are 1, 4, 6 and 8. Bin 8 is the last, so no part follows it.
  const std::vector<int32_t> classOf = {3, 1, 0, 3, 2, 3, 1, 0, 2};
  struct Expected {
    int64_t partBins;
    // "to" is exclusive, and the state before is -1 for the part that starts at bin 0.
    std::vector<std::array<int64_t, 3>> parts;  // from, to, state before
  };
  // With length 4, bin 4 is itself certain (state 1), so the cut falls right after it, at 5.
  for (const Expected& e : std::vector<Expected>{{1, {{0, 2, -1}, {2, 5, 0}, {5, 7, 1}, {7, 9, 0}}},
                                                 {4, {{0, 5, -1}, {5, 9, 1}}},
                                                 {100, {{0, 9, -1}}}}) {
    std::vector<WideChainPart> parts;
    appendStateChainParts(classOf.data(), static_cast<int64_t>(classOf.size()), emissions, e.partBins, parts);
    // Fatal on a mismatch, because the loop below indexes e.parts by the position in parts.
    ASSERT_EQ(parts.size(), e.parts.size()) << "parts of " << e.partBins;
    for (size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(parts[p].from, e.parts[p][0]);
      EXPECT_EQ(parts[p].to, e.parts[p][1]);
      EXPECT_EQ(parts[p].stateBefore, e.parts[p][2]);
    }
  }
}

}  // namespace
