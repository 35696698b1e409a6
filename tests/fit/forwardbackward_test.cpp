// The forward-backward of the fit against the sum over every state path of
// tiny chains: the log-likelihood, each class's expected occupancy and the
// expected transitions, whatever parts the chains are cut into.
#include "forwardbackward.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace tessel;

namespace {

// The transition table of an enter and a stay probability, written out.
TransitionTable tableOf(double enter, double stay) {
  TransitionTable table{{{1 - enter, enter}, {1 - stay, stay}}, {}};
  for (int from = 0; from < 2; ++from)
    for (int to = 0; to < 2; ++to) table.logT[from][to] = std::log(table.t[from][to]);
  return table;
}

struct Chain {
  const char* name;
  std::vector<uint8_t> classOf;
  std::vector<ClassWeights> weights;
  double enter, stay;
};

// Every path with bin 0 in the background, weighed by its transitions and the
// weights of bins 1 .. L-1.
ExpectedCounts bruteForce(const Chain& chain) {
  const size_t classes = chain.weights.size();
  ExpectedCounts counts(static_cast<int>(classes));
  const TransitionTable table = tableOf(chain.enter, chain.stay);
  const int L = static_cast<int>(chain.classOf.size());
  double total = 0;
  std::vector<double> occupancy[2] = {std::vector<double>(classes), std::vector<double>(classes)};
  double transitions[2][2] = {};
  for (uint32_t path = 0; path < (1u << (L - 1)); ++path) {
    const auto state = [&](int i) { return i == 0 ? 0 : static_cast<int>((path >> (i - 1)) & 1u); };
    double p = 1;
    for (int i = 1; i < L; ++i) p *= table.t[state(i - 1)][state(i)] * chain.weights[chain.classOf[i]].w[state(i)];
    total += p;
    for (int i = 1; i < L; ++i) {
      occupancy[state(i)][chain.classOf[i]] += p;
      transitions[state(i - 1)][state(i)] += p;
    }
  }
  for (int s = 0; s < 2; ++s)
    for (size_t c = 0; c < classes; ++c) counts.occupancy[s][c] = occupancy[s][c] / total;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) counts.transitions[a][b] = transitions[a][b] / total;
  counts.scaledLogLikelihood = std::log(total);
  return counts;
}

// Class 0 rules the foreground out, class 2 the background, as the fixed pairs do.
const std::vector<ClassWeights> Weights = {{{1.0, 0.0}}, {{1.0, 0.25}}, {{0.0, 1.0}}, {{0.125, 1.0}}};

// The counts of every part of the chain, added in order, as the fit adds them.
ExpectedCounts byParts(const std::vector<uint8_t>& classOf, const std::vector<ClassWeights>& weights,
                       const TransitionTable& table, int64_t partBins, size_t* partCount = nullptr) {
  std::vector<ChainPart> parts;
  appendChainParts(classOf.data(), static_cast<int64_t>(classOf.size()), weights.data(), partBins, parts);
  if (partCount != nullptr) *partCount = parts.size();
  ExpectedCounts counts(static_cast<int>(weights.size()));
  ForwardValues forward;
  for (const ChainPart& part : parts) {
    ExpectedCounts partCounts(static_cast<int>(weights.size()));
    addPosteriors(part, weights.data(), table, forward, partCounts);
    counts.add(partCounts);
  }
  return counts;
}

class ForwardBackward : public ::testing::TestWithParam<Chain> {};

TEST_P(ForwardBackward, MatchesTheSumOverEveryPath) {
  const Chain& chain = GetParam();
  const ExpectedCounts expected = bruteForce(chain);
  // Parts of one bin and up, each after a bin of certain state, and the whole chain.
  for (int64_t partBins : {1, 2, 3, 1 << 18}) {
    SCOPED_TRACE("parts of " + std::to_string(partBins) + " bins");
    const ExpectedCounts counts = byParts(chain.classOf, chain.weights, tableOf(chain.enter, chain.stay), partBins);
    EXPECT_NEAR(counts.scaledLogLikelihood, expected.scaledLogLikelihood, 1e-12 * (1 + std::fabs(expected.scaledLogLikelihood)));
    for (int s = 0; s < 2; ++s)
      for (size_t c = 0; c < chain.weights.size(); ++c)
        EXPECT_NEAR(counts.occupancy[s][c], expected.occupancy[s][c], 1e-12) << "state " << s << " class " << c;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(counts.transitions[a][b], expected.transitions[a][b], 1e-12) << a << " to " << b;
        EXPECT_FALSE(std::isnan(counts.transitions[a][b]));
      }
    EXPECT_EQ(counts.weighedBins, static_cast<int64_t>(chain.classOf.size()) - 1);
  }
}

// Parts begin only after bins of certain state: a chain without one is one part.
TEST(ForwardBackwardParts, CutOnlyAfterCertainBins) {
  const TransitionTable table = tableOf(0.1, 0.8);
  size_t parts = 0;
  byParts({1, 3, 1, 3, 3, 1, 1, 3}, Weights, table, 2, &parts);
  EXPECT_EQ(parts, 1u);
  byParts({1, 3, 0, 3, 2, 1, 0, 3, 0}, Weights, table, 1, &parts);
  EXPECT_EQ(parts, 4u);  // after the bins 2, 4 and 6; bin 8, the last, begins none
  byParts({1, 3, 0, 3, 2, 1, 0, 3, 0}, Weights, table, 4, &parts);
  EXPECT_EQ(parts, 2u);  // after bin 4, the first certain bin from 4 on; 6 is before 8
}

INSTANTIATE_TEST_SUITE_P(
    TinyChains, ForwardBackward,
    ::testing::Values(Chain{"two_bins", {1, 3}, Weights, 0.3, 0.6},
                      Chain{"mixed", {0, 1, 3, 3, 1, 0, 3}, Weights, 0.1, 0.8},
                      Chain{"fixed_pairs_everywhere", {0, 2, 2, 0, 2, 0, 0, 2}, Weights, 0.2, 0.7},
                      Chain{"long", {1, 3, 1, 1, 3, 3, 3, 0, 1, 3, 2, 1, 3}, Weights, 0.05, 0.95},
                      Chain{"rare_entry", {3, 3, 3, 1, 3, 3, 3, 3, 1, 1}, Weights, 1e-9, 0.999999}),
    [](const ::testing::TestParamInfo<Chain>& info) { return std::string(info.param.name); });

TEST(ForwardBackwardEdge, OneBinAddsNothing) {
  size_t parts = 1;
  const ExpectedCounts counts = byParts({3}, Weights, tableOf(0.1, 0.9), 1, &parts);
  EXPECT_EQ(parts, 0u);
  EXPECT_EQ(counts.scaledLogLikelihood, 0.0);
  EXPECT_EQ(counts.weighedBins, 0);
  for (int s = 0; s < 2; ++s)
    for (double n : counts.occupancy[s]) EXPECT_EQ(n, 0.0);
}

}  // namespace
