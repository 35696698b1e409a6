// The posterior path finder on tiny chains: each bin's posterior, the most
// probable path and the probability that a whole run of bins is foreground,
// against the sum over every path and a plain scaled forward-backward.
#include "countmodel.hpp"
#include "differencemodel.hpp"
#include "domainmodel.hpp"
#include "pathfinders.hpp"
#include "regionfile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace tessel;

namespace {

// Works out the results of the posterior path finder in independent ways and compares them. On
// chains of up to 12 bins, bruteForce weighs every state sequence through logWeightOfPath,
// plainForwardBackward gives the marginals a second time, and checkAgainstEveryPath holds both
// against findPosterior and exactRunLogProbability. The emission model and transition table are
// shared by all sides and taken as given. Other tests pin chains with certain states exactly, run
// a long chain for numeric range, and check how region probabilities become text and scores.
constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();

// The chain as the programs define it: bin 0 background, every later bin
// entered by the transition and weighed by its pair; a weight of 0 excludes
// its state.
template <class Model>
double logWeightOfPath(const std::vector<int32_t>& values, const Model& model, const TransitionTable& T,
                       const std::vector<int>& states) {
  // Any path with bin 0 in the foreground is impossible. The value of bin 0 is never weighed,
  // since the loop starts at bin 1.
  if (states[0] != 0) return MinusInfinity;
  double sum = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    const EmissionPair w = model.pairFor(values[i]);
    const double weight = states[i] == 0 ? w.w0 : w.w1;
    // Leaves before taking the logarithm of 0; bruteForce skips paths marked this way.
    if (weight == 0) return MinusInfinity;
    sum += T.logT[states[i - 1]][states[i]] + std::log(weight);
  }
  return sum;
}

struct BruteForce {
  std::vector<double> posterior;       // P(bin in state 1)
  // Filled only for j >= i; the other entries stay 0.
  std::vector<std::vector<double>> run;  // run[i][j]: P(bins i..j all in state 1)
  // Starts below every possible path, so the first one with a finite weight becomes the best.
  double bestLogWeight = MinusInfinity;
  std::vector<int> best;
  bool bestIsUnique = true;  // by more than rounding
};

// Sums over all 2^L paths.
template <class Model>
BruteForce bruteForce(const std::vector<int32_t>& values, const Model& model, const TransitionTable& T) {
  const size_t L = values.size();
  // One entry per path, where bit i of the index is the state of bin i. A chain of 12 bins has
  // 4096 paths, and each further bin doubles time and memory.
  std::vector<double> logWeights(size_t{1} << L);
  double largest = MinusInfinity;
  for (size_t code = 0; code < logWeights.size(); ++code) {
    std::vector<int> states(L);
    for (size_t i = 0; i < L; ++i) states[i] = static_cast<int>((code >> i) & 1);
    logWeights[code] = logWeightOfPath(values, model, T, states);
    largest = std::max(largest, logWeights[code]);
  }
  BruteForce sums;
  sums.posterior.assign(L, 0);
  sums.run.assign(L, std::vector<double>(L, 0));
  double total = 0;
  for (size_t code = 0; code < logWeights.size(); ++code) {
    if (logWeights[code] == MinusInfinity) continue;
    // Relative to the largest weight, the best path counts 1 and cannot underflow. The common
    // factor cancels in the division by the total.
    const double weight = std::exp(logWeights[code] - largest);
    total += weight;
    for (size_t i = 0; i < L; ++i) {
      if (!((code >> i) & 1)) continue;
      sums.posterior[i] += weight;
      // Adds the path to every run from bin i that it covers without a gap. With only bins 1 and 2
      // in the foreground, it adds to run[1][1], run[1][2] and run[2][2].
      for (size_t j = i; j < L && ((code >> j) & 1); ++j) sums.run[i][j] += weight;
    }
    // Sums that should be equal can differ by rounding, so a path must win by more than 1e-9 to
    // replace the best one. A clear win also makes the best path unique again.
    if (logWeights[code] > sums.bestLogWeight + 1e-9) {
      sums.bestIsUnique = true;
      sums.bestLogWeight = logWeights[code];
      sums.best.assign(L, 0);
      for (size_t i = 0; i < L; ++i) sums.best[i] = static_cast<int>((code >> i) & 1);
    } else if (logWeights[code] > sums.bestLogWeight - 1e-9) {
      // A tie within the tolerance: the caller then compares only the weight, not the states.
      sums.bestIsUnique = false;
    }
  }
  for (size_t i = 0; i < L; ++i) {
    sums.posterior[i] /= total;
    for (size_t j = i; j < L; ++j) sums.run[i][j] /= total;
  }
  return sums;
}

// Forward-backward as the textbook writes it: probabilities, each step scaled
// to sum to 1.
template <class Model>
std::vector<double> plainForwardBackward(const std::vector<int32_t>& values, const Model& model,
                                         const TransitionTable& T) {
  const size_t L = values.size();
  std::vector<double> a0(L), a1(L), b0(L), b1(L), posterior(L);
  a0[0] = 1;
  a1[0] = 0;
  for (size_t i = 1; i < L; ++i) {
    const EmissionPair w = model.pairFor(values[i]);
    const double x0 = (a0[i - 1] * T.t[0][0] + a1[i - 1] * T.t[1][0]) * w.w0;
    const double x1 = (a0[i - 1] * T.t[0][1] + a1[i - 1] * T.t[1][1]) * w.w1;
    // Dividing both states by the same sum keeps the numbers from underflowing along the chain,
    // and that shared factor cancels in the posterior below.
    a0[i] = x0 / (x0 + x1);
    a1[i] = x1 / (x0 + x1);
  }
  // No bin follows the last one, so both states start equal. With one bin neither loop runs and
  // the posterior is 0, from a1[0].
  b0[L - 1] = b1[L - 1] = 1;
  // The index is unsigned, so the loop ends at 1 and writes bin 0 through i - 1.
  for (size_t i = L - 1; i >= 1; --i) {
    const EmissionPair w = model.pairFor(values[i]);
    const double y0 = T.t[0][0] * w.w0 * b0[i] + T.t[0][1] * w.w1 * b1[i];
    const double y1 = T.t[1][0] * w.w0 * b0[i] + T.t[1][1] * w.w1 * b1[i];
    b0[i - 1] = y0 / (y0 + y1);
    b1[i - 1] = y1 / (y0 + y1);
  }
  // Normalizes over the two states of the bin: forward values (0.8, 0.2) with equal backward
  // values give 0.2.
  for (size_t i = 0; i < L; ++i) posterior[i] = a1[i] * b1[i] / (a0[i] * b0[i] + a1[i] * b1[i]);
  return posterior;
}

struct Found {
  std::vector<int32_t> states;
  std::vector<double> posterior;
  RegionList regions;
};

template <class Model>
Found findPosterior(const std::vector<int32_t>& values, const Model& model, const Transition& transition) {
  const int32_t L = static_cast<int32_t>(values.size());
  BinValueArray binValues(L);
  for (int32_t i = 0; i < L; ++i) binValues[i] = values[i];
  PathArrays path(L);
  const RegionWeighing request{true, 1};
  Found found;
  found.regions = posteriorPathFinder(binValues, model, transition, path, request);
  // Copied into vectors, so that results can be compared as a whole and outlive the arrays.
  found.states.assign(path.states.data(), path.states.data() + L);
  found.posterior.assign(path.probabilities.data(), path.probabilities.data() + L);
  return found;
}

// ln P(bins first..last all in state 1) from the posterior code, for any run.
template <class Model>
double exactRunLogProbability(const std::vector<int32_t>& values, const Model& model, const TransitionTable& T,
                              int32_t first, int32_t last) {
  const int32_t L = static_cast<int32_t>(values.size());
  BinValueArray binValues(L);
  for (int32_t i = 0; i < L; ++i) binValues[i] = values[i];
  ForegroundProbabilityArray probabilities(L);
  // The run is set by hand rather than taken from the most probable path, so any stretch of bins
  // can be asked for. The result comes back in this same list, through the sum built on it.
  RegionList regions{Region{first, last, 0.0}};
  posteriorMarginals(binValues, model, T, probabilities, RegionPosteriorSum(regions));
  return regions[0].logProbability;
}

// Both models; values drawn around their rates, the fixed pairs among them
// (0, and the count above the ceiling or the difference beyond the tables and
// below 0).
const CountEmissionModel Counts(CountRates{5.0, 0.5});
const DifferenceEmissionModel Differences(DifferenceRates{1.0, 5.0, 0.5, 1.0});

std::vector<int32_t> countChain(std::mt19937& random, size_t L) {
  std::vector<int32_t> v(L);
  std::uniform_int_distribution<int> pick(0, 12);
  for (int32_t& x : v) {
    const int r = pick(random);
    // Of the 13 equally likely draws, 12 becomes 150, 9 to 11 become 0, and 0 to 8 stay. Zeros
    // thus come up in 4 of 13 draws, mixing certain states with uncertain ones.
    x = r == 12 ? 150 : r > 8 ? 0 : r;
  }
  return v;
}

std::vector<int32_t> differenceChain(std::mt19937& random, size_t L) {
  std::vector<int32_t> v(L);
  std::uniform_int_distribution<int> pick(-3, 12);
  for (int32_t& x : v) {
    const int r = pick(random);
    // Draws from -3 to 11 are used as they are, and 12 becomes 120.
    x = r == 12 ? 120 : r;
  }
  return v;
}

template <class Model>
void checkAgainstEveryPath(const Model& model, const std::vector<int32_t>& values, const Transition& transition) {
  const TransitionTable& T = transition.table;
  const BruteForce brute = bruteForce(values, model, T);
  const std::vector<double> plain = plainForwardBackward(values, model, T);
  const Found found = findPosterior(values, model, transition);
  const int32_t L = static_cast<int32_t>(values.size());
  std::string chain;
  for (int32_t v : values) chain += std::to_string(v) + " ";
  SCOPED_TRACE("values " + chain);
  for (int32_t i = 0; i < L; ++i) {
    EXPECT_NEAR(found.posterior[i], brute.posterior[i], 1e-12) << "bin " << i;
    EXPECT_NEAR(found.posterior[i], plain[i], 1e-12) << "bin " << i;
  }
  std::vector<int> states(found.states.begin(), found.states.end());
  // Holds even when several paths tie: whichever one was found must weigh as much as the best. The
  // states themselves are compared only if the best path is unique.
  EXPECT_NEAR(logWeightOfPath(values, model, T, states), brute.bestLogWeight, 1e-9);
  if (brute.bestIsUnique) {
    EXPECT_EQ(states, brute.best);
  }
  // Covers every run, 78 of them at 12 bins, each with its own pass over the chain. Runs from bin
  // 0 have probability 0, because that bin is background.
  for (int32_t i = 0; i < L; ++i)
    for (int32_t j = i; j < L; ++j)
      EXPECT_NEAR(std::exp(exactRunLogProbability(values, model, T, i, j)), brute.run[i][j], 1e-12)
          << "bins " << i << ".." << j;
  // The regions are the maximal runs of the path, each with its exact P.
  StateArray foundStates(L);
  for (int32_t i = 0; i < L; ++i) foundStates[i] = found.states[i];
  const RegionList runs = foregroundRuns(foundStates);
  // Fatal on failure, because the loop below indexes both lists.
  ASSERT_EQ(found.regions.size(), runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(found.regions[r].first, runs[r].first);
    EXPECT_EQ(found.regions[r].last, runs[r].last);
    EXPECT_NEAR(std::exp(found.regions[r].logProbability), brute.run[runs[r].first][runs[r].last], 1e-12);
  }
}

TEST(Posterior, CountChainsAgreeWithEveryPathAndThePlainForwardBackward) {
  std::mt19937 random(12);
  // Starts at a single bin, where only the fixed background state exists, and stops at 12 because
  // of the 2^L paths.
  for (size_t L = 1; L <= 12; ++L)
    for (int round = 0; round < 3; ++round)
      checkAgainstEveryPath(Counts, countChain(random, L), transitionInBins(279, 4));
}

TEST(Posterior, DifferenceChainsAgreeWithEveryPathAndThePlainForwardBackward) {
  std::mt19937 random(16);
  for (size_t L = 1; L <= 12; ++L)
    for (int round = 0; round < 3; ++round)
      checkAgainstEveryPath(Differences, differenceChain(random, L), transitionInBins(279, 4));
}

TEST(Posterior, StrongAndWeakTransitionsAgreeWithEveryPath) {
  std::mt19937 random(3);
  // Combines small and large values for entering the foreground with short and long widths, so the
  // transition outweighs the emissions in some chains and hardly matters in others.
  for (const Transition& transition : {transitionInBins(1e-6, 0.05), transitionInBins(2700, 800),
                                       transitionInBins(1, 800), transitionInBins(2789, 0.2)})
    for (size_t L : {2, 7, 12}) checkAgainstEveryPath(Counts, countChain(random, L), transition);
}

// Edge cases: each exact, whatever the transition.
struct EdgeCase {
  std::string name;
  std::vector<int32_t> values;
  std::vector<int32_t> states;
  std::vector<double> posterior;  // exact
  // One entry per region in chain order; 0 is the logarithm of probability 1.
  std::vector<double> regionLogProbabilities;
};

TEST(Posterior, EdgeCases) {
  // A count of 150 rules out the background and a count of 0 the foreground, except that bin 0 is
  // background whatever its value. In the fixed-pair chain this leaves the regions 1..1, 3..3 and
  // 6..7, each certain, hence three zeros.
  const std::vector<EdgeCase> cases = {
      {"OneBin", {7}, {0}, {0}, {}},
      {"OneBinCertainForegroundIsStillBinZero", {150}, {0}, {0}, {}},
      {"AllZero", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {}},
      {"FixedPairsEverywhere", {150, 150, 0, 150, 0, 0, 150, 150}, {0, 1, 0, 1, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 0, 1, 1},
       {0, 0, 0}},
      {"WholeChromosomeAfterBinZero", {0, 150, 150, 150}, {0, 1, 1, 1}, {0, 1, 1, 1}, {0}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Found found = findPosterior(c.values, Counts, transitionInBins(279, 4));
    EXPECT_EQ(found.states, c.states);
    // Compared without a tolerance, since certain states must give exactly 0 or 1.
    EXPECT_EQ(found.posterior, c.posterior);
    ASSERT_EQ(found.regions.size(), c.regionLogProbabilities.size());
    for (size_t r = 0; r < found.regions.size(); ++r)
      EXPECT_EQ(found.regions[r].logProbability, c.regionLogProbabilities[r]);
  }
}

// A long chain of weak evidence: no NaN, every posterior within [0, 1], and a
// long region's probability far below the smallest double still a finite
// logarithm.
TEST(Posterior, LongChainsStayFinite) {
  const int32_t L = 200000;
  std::vector<int32_t> values(L);
  std::mt19937 random(5);
  std::poisson_distribution<int> background(0.5), foreground(5);
  // Blocks of 5000 bins alternate, even ones drawn as background and odd ones as foreground. Bin 0
  // keeps its 0.
  for (int32_t i = 1; i < L; ++i) values[i] = (i / 5000) % 2 ? foreground(random) : background(random);
  for (int32_t i = 100000; i < 150000; ++i) values[i] = 1;  // weak: a long stretch the model is unsure of
  const Found found = findPosterior(values, Counts, transitionInBins(279, 400));
  for (int32_t i = 0; i < L; ++i) ASSERT_TRUE(found.posterior[i] >= 0 && found.posterior[i] <= 1) << i;
  for (const Region& r : found.regions) ASSERT_TRUE(r.logProbability <= 0 && std::isfinite(r.logProbability));
  // Asks for the whole weak stretch as one run, whether or not the path found has a region there.
  const double longRun = exactRunLogProbability(values, Counts, transitionInBins(279, 400).table, 100000, 149999);
  EXPECT_TRUE(std::isfinite(longRun));
  // The smallest positive double is about e^-744, so a result below -800 could not be held as a
  // plain probability.
  EXPECT_LT(longRun, -800);
}

TEST(RegionFile, ProbabilityTexts) {
  // The logarithms are natural. P = 0.5 scores 10 x 0.301, rounded to 3, and P = 0.9985 scores
  // 28.2, rounded to 28. A probability just below 1 prints as 0.999999, leaving "1" to logarithm
  // 0, although its score may still reach the cap of 1000. Below the range of doubles the text has
  // to come from the logarithm, and 9.9999996e-320 rounds up into the next power, 1e-319.
  const struct {
    double logProbability;
    std::string text;
    int32_t score;  // min(1000, round(10 x -log10(1 - P)))
  } cases[] = {
      {0.0, "1", 1000},
      {-std::numeric_limits<double>::infinity(), "0", 0},
      {std::log(0.5), "0.5", 3},
      {std::log(0.0004), "0.0004", 0},
      {std::log(0.0005), "0.0005", 0},
      {std::log(1 - 0.0015), "0.9985", 28},
      {-1e-10, "0.999999", 100},
      {-5e-324, "0.999999", 1000},
      {std::log(1e-300), "1e-300", 0},
      {-400 * std::log(10.0), "1e-400", 0},
      {std::log(1.5) - 400 * std::log(10.0), "1.5e-400", 0},
      {std::log(9.9999996) - 320 * std::log(10.0), "1e-319", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatProbability(c.logProbability), c.text) << c.logProbability;
    EXPECT_EQ(regionScore(c.logProbability), c.score) << c.logProbability;
  }
}

}  // namespace

// The domain model's classes as the values of the chain: counts at levels that
// vary from bin to bin, and bins without data (weighed 1 in both states).
TEST(Posterior, DomainChainsAgreeWithEveryPath) {
  std::mt19937 random(21);
  DomainRates rates;
  rates.backgroundScale = 0.9;
  rates.foregroundScale = 4;
  rates.size = 3;
  rates.weakScale = 1.8;
  rates.weakShare = 0.4;
  std::uniform_int_distribution<int> count(0, 14), level(-40, 60), missing(0, 7);
  for (size_t L : {1, 5, 9, 12}) {
    DomainClasses classes;
    std::vector<int32_t> ids(L);
    // The chain holds class ids instead of counts, each standing for a count at a level. One bin
    // in eight, on average, is without data.
    for (int32_t& id : ids) id = missing(random) == 0 ? classes.missingId() : classes.idOf(count(random), level(random));
    // Built after the loop, because the model takes its classes from those the ids refer to.
    const DomainEmissionModel model(rates, classes.classes());
    checkAgainstEveryPath(model, ids, transitionInBins(40, 30));
  }
}
