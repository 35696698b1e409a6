// The chain of many states with two states and the two-state chain's rules
// (bin 0 background, no weight for it) against the two-state engine on a
// random chain of 10^5 bins. Close, not bit-identical: the two-state
// posterior works in log-odds with an exponential a bin, the chain of many
// states in scaled probabilities; their roundings differ.
#include "chainposterior.hpp"
#include "chainviterbi.hpp"
#include "posterior.hpp"
#include "viterbi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

using namespace tessel;

namespace {

// A two-state model over the values 0 .. 9, a pair a value.
struct TableModel {
  std::vector<EmissionPair> pairs;
  EmissionPair pairFor(int32_t value) const { return pairs[static_cast<size_t>(value)]; }
};

TEST(TwoStates, AgreeWithTheTwoStateEngine) {
  constexpr int32_t L = 100000;
  // A background that never gives 9 and a foreground that never gives 0:
  // value 0 is certain background, 9 certain foreground, the rest weigh both.
  const std::vector<double> background = {0.02, 0.3, 0.25, 0.15, 0.1, 0.08, 0.05, 0.03, 0.02, 0};
  const std::vector<double> foreground = {0, 0.03, 0.05, 0.08, 0.1, 0.14, 0.2, 0.2, 0.18, 0.02};
  TableModel model;
  for (size_t v = 0; v < background.size(); ++v) model.pairs.push_back(makePair(background[v], foreground[v]));
  const TransitionTable T = makeTransitionTable(0.004, 0.99);
  // Values drawn from the chain itself.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::discrete_distribution<int> fromBackground(background.begin(), background.end());
  std::discrete_distribution<int> fromForeground(foreground.begin(), foreground.end());
  BinValueArray values(L);
  int state = 0;
  for (int32_t i = 0; i < L; ++i) {
    if (i > 0) state = uniform(random) < T.t[state][1] ? 1 : 0;
    values[i] = state == 1 ? fromForeground(random) : fromBackground(random);
  }

  ForegroundProbabilityArray twoStatePosterior(L);
  posteriorMarginals(values, model, T, twoStatePosterior, [](int32_t, const BinPosterior&) {});
  StateArray twoStatePath(L);
  viterbiPath(values, model, T, twoStatePath);

  // The same chain: bin 0 of a class weighed 1 in both states and started in
  // the background, every later bin of its value's class.
  const StateChain chain = StateChain::dense({1, 0}, {T.t[0][0], T.t[0][1], T.t[1][0], T.t[1][1]});
  ClassEmissions emissions(2);
  for (const EmissionPair& pair : model.pairs) emissions.addScaled({{pair.w0, pair.w1}}, 0);
  const int32_t unweighed = emissions.addUnweighed();
  std::vector<int32_t> classOf(values.data(), values.data() + L);
  classOf[0] = unweighed;
  std::vector<double> posterior(L);
  ChainPosteriorRequest request;
  request.masks = {{StateMask{0b10}, posterior}};
  chainPosterior(classOf, chain, emissions, request);
  std::vector<int32_t> path(L);
  chainViterbi(classOf, chain, emissions, path);

  double largest = 0;
  int32_t differentStates = 0;
  for (int32_t i = 0; i < L; ++i) {
    largest = std::max(largest, std::fabs(posterior[static_cast<size_t>(i)] - twoStatePosterior[i]));
    differentStates += path[static_cast<size_t>(i)] != twoStatePath[i];
  }
  EXPECT_LT(largest, 1e-10);
  std::ostringstream shown;
  shown << largest;
  RecordProperty("largestDifference", shown.str());
  EXPECT_EQ(differentStates, 0);
  // Both states occur, so the comparison is not of a path that never leaves the background.
  int32_t foregroundBins = 0;
  for (int32_t s : path) foregroundBins += s;
  EXPECT_GT(foregroundBins, L / 10);
  EXPECT_LT(foregroundBins, L * 9 / 10);
}

}  // namespace
