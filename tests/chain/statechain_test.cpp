// What the chain of many states refuses to run on: shapes that do not fit,
// values that are no probabilities, classes the table lacks, and a bin that
// every state the chain can reach rules out; its state sets; and weights near
// the smallest doubles.
#include "chaincounts.hpp"
#include "chainposterior.hpp"
#include "chainsampler.hpp"
#include "chainviterbi.hpp"
#include "statechain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tessel;

namespace {

const FactorChain Two{2, {0.9, 0.1, 0.2, 0.8}};

TEST(StateChainShape, RefusesWhatDoesNotFit) {
  const struct {
    const char* what;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"no factor", [] { StateChain({1}, {}); }, "at least one factor"},
      {"a factor of no state", [] { StateChain({1}, {FactorChain{0, {}}}); }, "has no state"},
      {"65 states", [] { StateChain(std::vector<double>(65, 1.0 / 65), {FactorChain{65, std::vector<double>(65 * 65, 1.0 / 65)}}); }, "at most 64"},
      {"4 x 4 x 4 x 2", [] { StateChain(std::vector<double>(128), {Two, FactorChain{4, std::vector<double>(16, 0.25)}, FactorChain{4, std::vector<double>(16, 0.25)}, FactorChain{4, std::vector<double>(16, 0.25)}}); }, "at most 64"},
      {"a short matrix", [] { StateChain({0.5, 0.5}, {FactorChain{2, {1, 0, 0}}}); }, "has 3 transitions for 2 states"},
      {"a long start", [] { StateChain({0.5, 0.25, 0.25}, {Two}); }, "3 values for 2 states"},
      {"a negative transition", [] { StateChain({0.5, 0.5}, {FactorChain{2, {1.5, -0.5, 0, 1}}}); }, "not a number in [0, 1]"},
      {"a start that is not a number", [] { StateChain({std::nan(""), 1}, {Two}); }, "start value 0"},
      {"a table of 0 states", [] { ClassEmissions(0); }, "a chain has 1 to 64"},
      {"a class of too few weights", [] { ClassEmissions(3).addScaled({{1, 1}}, 0); }, "2 weights for 3 states"},
      {"a class that rules out every state", [] { ClassEmissions(2).addScaled({{0, 0}}, 0); }, "rules out every state"},
      {"a weight above 1", [] { ClassEmissions(2).addScaled({{1, 2}}, 0); }, "outside [0, 1]"},
      {"an infinite scale", [] { ClassEmissions(2).addScaled({{1, 1}}, -INFINITY); }, "not finite"},
      {"log probabilities all minus infinity", [] { ClassEmissions(2).addLogProbabilities({{-INFINITY, -INFINITY}}); }, "rules out every state"},
      {"a log probability of plus infinity", [] { ClassEmissions(2).addLogProbabilities({{0, INFINITY}}); }, "not a number or infinite"},
  };
  for (const auto& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.what << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(StateChainShape, RefusesBinsItCannotWeigh) {
  // The second factor never leaves state 0, and class 1 allows only states
  // whose second factor is 1: a bin of class 1 after bin 0 has probability 0.
  const StateChain chain({0.5, 0, 0.5, 0}, {Two, FactorChain{2, {1, 0, 0, 1}}});
  ClassEmissions emissions(4);
  emissions.addUnweighed();
  emissions.addScaled({{0, 1, 0, 1}}, 0);
  const std::vector<int32_t> impossible = {0, 0, 1, 0}, unknownClass = {0, 2, 0};
  std::vector<int32_t> path(4);
  std::vector<double> p(4);
  Generator g{1, 2, 3};
  const struct {
    const char* what;
    std::function<void(const std::vector<int32_t>&)> run;
  } runs[] = {
      {"posterior", [&](const std::vector<int32_t>& c) { chainPosterior(c, chain, emissions, {}); }},
      {"viterbi", [&](const std::vector<int32_t>& c) { chainViterbi(c, chain, emissions, path); }},
      {"sampler", [&](const std::vector<int32_t>& c) { sampleChainPath(c, chain, emissions, path, g); }},
  };
  for (const auto& run : runs) {
    EXPECT_THROW(run.run(unknownClass), std::invalid_argument) << run.what;
    try {
      run.run(impossible);
      ADD_FAILURE() << run.what << " weighed a bin of probability 0";
    } catch (const std::domain_error& e) {
      EXPECT_NE(std::string(e.what()).find("bin 2 of class 1 has probability 0"), std::string::npos) << e.what();
    }
  }
  std::vector<ChainInterval> outside = {{2, 4, StateMask{1}}};
  ChainPosteriorRequest request;
  request.intervals = &outside;
  EXPECT_THROW(chainPosterior(std::vector<int32_t>{0, 0, 0, 0}, chain, emissions, request), std::invalid_argument);
  request.intervals = nullptr;
  std::vector<double> short3(3);
  request.masks = {{StateMask{1}, short3}};
  EXPECT_THROW(chainPosterior(std::vector<int32_t>{0, 0, 0, 0}, chain, emissions, request), std::invalid_argument);
}

// State sets of a chain of a domain factor of 3 and a noise factor of 4 (x =
// 4 d + n), and a factor's posterior from the chain's.
TEST(StateChainSets, FollowTheFactors) {
  const FactorChain three{3, std::vector<double>(9, 1.0 / 3)}, four{4, std::vector<double>(16, 0.25)};
  const StateChain chain(std::vector<double>(12, 1.0 / 12), {three, four});
  EXPECT_EQ(chain.stride(0), 4);
  EXPECT_EQ(chain.stride(1), 1);
  EXPECT_EQ(chain.factorState(9, 0), 2);
  EXPECT_EQ(chain.factorState(9, 1), 1);
  EXPECT_EQ(chain.whereFactor(0, {1, 2}).bits, 0xff0u);
  EXPECT_EQ(chain.whereFactor(1, {0}).bits, 0x111u);
  EXPECT_EQ(chain.complement(chain.whereFactor(0, {0})), chain.whereFactor(0, {1, 2}));
  EXPECT_EQ(chain.allStates().bits, 0xfffu);
  EXPECT_EQ(chain.where([](std::span<const int> d) { return d[0] == d[1]; }).bits, (1u << 0) | (1u << 5) | (1u << 10));
  EXPECT_DOUBLE_EQ(chain.transition(9, 2), 1.0 / 12);
  const StateChain full(std::vector<double>(64, 1.0 / 64), {FactorChain{64, std::vector<double>(64 * 64, 1.0 / 64)}});
  EXPECT_EQ(full.allStates().bits, ~uint64_t{0});

  std::vector<double> posterior(12);
  for (int x = 0; x < 12; ++x) posterior[static_cast<size_t>(x)] = (x + 1) / 78.0;
  std::vector<double> domain(3), noise(4);
  factorPosterior(chain, posterior, 0, domain);
  factorPosterior(chain, posterior, 1, noise);
  EXPECT_DOUBLE_EQ(domain[1], (5 + 6 + 7 + 8) / 78.0);
  EXPECT_DOUBLE_EQ(noise[3], (4 + 8 + 12) / 78.0);
}

}  // namespace

// Weights near the smallest doubles: a chain that cannot leave state 0, whose
// bins weigh it 1e-310 (the class's scale kept for state 1, which it cannot
// reach), normalises each bin by a sum whose reciprocal would overflow; every
// value stays a number.
TEST(StateChainNumerics, SumsBelowTheReciprocalRangeStayNumbers) {
  const StateChain chain = StateChain::dense({1, 0}, {1, 0, 0.5, 0.5});
  ClassEmissions emissions(2);
  emissions.addScaled({{1e-310, 1}}, -3);
  const std::vector<int32_t> classOf(5, 0);
  std::vector<double> inZero(5);
  std::vector<ChainInterval> intervals = {{1, 3, StateMask{1}}};
  ChainPosteriorRequest request;
  request.masks = {{StateMask{1}, inZero}};
  request.intervals = &intervals;
  const double logLikelihood = chainPosterior(classOf, chain, emissions, request);
  EXPECT_NEAR(logLikelihood, 5 * (std::log(1e-310) - 3), 1e-9);
  for (double p : inZero) EXPECT_EQ(p, 1.0);
  EXPECT_EQ(intervals[0].logAll, 0.0);
  EXPECT_EQ(intervals[0].logNone, -INFINITY);
  std::vector<int32_t> path(5, -1);
  EXPECT_NEAR(chainViterbi(classOf, chain, emissions, path), logLikelihood, 1e-9);
  EXPECT_EQ(path, std::vector<int32_t>(5, 0));
  StateChainCounts counts(chain, 1);
  ChainCountsWork work;
  addChainPart({classOf.data(), 0, 5, -1}, chain, emissions, work, counts);
  EXPECT_EQ(counts.occupancy, (std::vector<double>{5, 0}));
  EXPECT_EQ(counts.transitions[0], (std::vector<double>{4, 0, 0, 0}));
}
