// Baum-Welch over the chain of many states: a model of two domain states
// times three noise levels whose transitions the fit learns, on chains
// simulated from known ones; every iteration more likely than the one before,
// the values of the simulation recovered, the same fit on any number of
// threads.
#include "baumwelch.hpp"
#include "numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tessel;

namespace {

constexpr int Counts = 40;  // the classes: counts 0 .. 39

// The start holds one value for each pair of states, noise running fastest: x = 3 d + n, so domain
// 1 at noise level 2 is state 5. The transitions are kept by factor, in rows by the state left.
struct ChainValues {
  std::vector<double> start;
  FactorChain domain, noise;
};

// Counts Poisson of a mean of the domain state's times the noise level's.
class NoisyDomainFit {
 public:
  using Values = ChainValues;
  using ClassIndex = int32_t;
  using Acceleration = PlainSteps;
  static constexpr int64_t UnitBins = 1;
  static constexpr double DomainMean[2] = {2, 9};
  static constexpr double NoiseLevel[3] = {0.6, 1, 1.7};

  void addChromosome(std::vector<int32_t> counts) { chains_.add(std::move(counts), Counts); }
  const ClassChains<ClassIndex>& chains() const { return chains_; }
  int classCount() const { return Counts; }

  StateChainTable chainTable(const Values& values) const {
    StateChainTable table{StateChain(values.start, {values.domain, values.noise}), ClassEmissions(6), 0};
    // Class k is the k-th row added, so rows must go in by rising count: a bin's count serves as
    // its class index.
    for (int k = 0; k < Counts; ++k) {
      std::vector<double> logP;
      // The loops run in the order of the states; swapped, weights would go to the wrong states.
      // The six means are 1.2, 2, 3.4, 5.4, 9 and 15.3.
      for (int d = 0; d < 2; ++d)
        for (int n = 0; n < 3; ++n) logP.push_back(logPoisson(k, DomainMean[d] * NoiseLevel[n]));
      table.emissions.addLogProbabilities(logP);
    }
    return table;
  }

  // Each factor's rows from its expected transitions, the start from bin 0's posteriors.
  Values maximise(const StateChainCounts& counts, const Values&) const {
    Values next;
    const double chromosomes = static_cast<double>(chains_.chromosomes.size());
    // Bin 0's posteriors sum to 1 in each chromosome, so dividing by the number of chromosomes
    // makes the start sum to 1.
    for (double s : counts.start) next.start.push_back(s / chromosomes);
    // Scales a copy while the sums are read from the untouched counts: a row of 30 and 10 becomes
    // 0.75 and 0.25.
    const auto rows = [](const std::vector<double>& expected, int n) {
      FactorChain factor{n, expected};
      for (int a = 0; a < n; ++a) {
        double sum = 0;
        for (int b = 0; b < n; ++b) sum += expected[static_cast<size_t>(a * n + b)];
        for (int b = 0; b < n; ++b) factor.transitions[static_cast<size_t>(a * n + b)] /= sum;
      }
      return factor;
    };
    next.domain = rows(counts.transitions[0], 2);
    next.noise = rows(counts.transitions[1], 3);
    return next;
  }

  static FittedChecks checks(const Values& values) {
    FittedChecks checks;
    for (double t : values.domain.transitions) checks.push_back({"a fitted domain transition", t, ValueDomain::OpenProbability});
    for (double t : values.noise.transitions) checks.push_back({"a fitted noise transition", t, ValueDomain::OpenProbability});
    return checks;
  }

 private:
  ClassChains<ClassIndex> chains_;
};

static_assert(StateChainFitModel<NoisyDomainFit>);

const ChainValues Truth{{0.5, 0.3, 0.2, 0, 0, 0}, {2, {0.995, 0.005, 0.02, 0.98}}, {3, {0.9, 0.08, 0.02, 0.05, 0.9, 0.05, 0.02, 0.08, 0.9}}};

NoisyDomainFit simulatedModel() {
  NoisyDomainFit model;
  std::mt19937 random(91);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Takes probabilities off one uniform draw until it falls below 0. From domain state 1, u = 0.01
  // less 0.02 gives state 0, while u = 0.5 leaves 0.48 and gives state 1. The last state needs no
  // subtraction, so rounding in a row's sum cannot lead past it.
  const auto draw = [&](const FactorChain& factor, int from) {
    double u = uniform(random);
    for (int to = 0; to + 1 < factor.states; ++to)
      if ((u -= factor.at(from, to)) < 0) return to;
    return factor.states - 1;
  };
  for (int chromosome = 0; chromosome < 4; ++chromosome) {
    std::vector<int32_t> counts(25000);
    // The chromosomes begin in domain 0 at noise levels 0, 1, 2 and 0; Truth.start is not drawn
    // from.
    int d = 0, n = chromosome % 3;
    for (size_t i = 0; i < counts.size(); ++i) {
      if (i > 0) d = draw(Truth.domain, d), n = draw(Truth.noise, n);
      std::poisson_distribution<int> poisson(NoisyDomainFit::DomainMean[d] * NoisyDomainFit::NoiseLevel[n]);
      // Keeps the class index below Counts; with 15.3 the highest mean, a count of 40 or more is
      // rare.
      counts[i] = std::min(poisson(random), Counts - 1);
    }
    model.addChromosome(std::move(counts));
  }
  return model;
}

TEST(StateChainFit, RecoversTheTransitionsOfTheSimulation) {
  const NoisyDomainFit model = simulatedModel();
  // No transition starts at 0: such a one would get no expected count and stay 0 in every
  // iteration.
  const ChainValues start{{1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6},
                          {2, {0.9, 0.1, 0.1, 0.9}},
                          {3, {0.6, 0.2, 0.2, 0.2, 0.6, 0.2, 0.2, 0.2, 0.6}}};
  FitOptions options;
  options.threads = 1;
  options.tolerance = 1e-8;
  std::vector<double> logLikelihoods;
  const FitOutcome<ChainValues> outcome =
      baumWelch(model, start, options, [&](int, double logLikelihood) { logLikelihoods.push_back(logLikelihood); });
  EXPECT_TRUE(outcome.converged);
  RecordProperty("iterations", outcome.iterations);
  // Baum-Welch cannot lower the likelihood in exact arithmetic; the relative slack of 1e-9 is for
  // rounding alone.
  for (size_t k = 1; k < logLikelihoods.size(); ++k)
    EXPECT_GE(logLikelihoods[k], logLikelihoods[k - 1] - 1e-9 * std::fabs(logLikelihoods[k - 1])) << "iteration " << k + 1;
  // Domain 0 holds about 0.02 / 0.025 = 0.8 of the 100000 bins, so about 400 switches to domain 1
  // inform this value.
  EXPECT_NEAR(outcome.values.domain.at(0, 1), 0.005, 0.002);
  EXPECT_NEAR(outcome.values.domain.at(1, 0), 0.02, 0.008);
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(outcome.values.noise.at(n, n), 0.9, 0.03) << "noise level " << n;

  // Only the thread count changes. The comparisons are exact, so the fit's sums must not depend on
  // which thread finishes first.
  options.threads = 4;
  const FitOutcome<ChainValues> onThreads = baumWelch(model, start, options, [](int, double) {});
  EXPECT_EQ(onThreads.logLikelihood, outcome.logLikelihood);
  EXPECT_EQ(onThreads.iterations, outcome.iterations);
  EXPECT_EQ(onThreads.values.domain.transitions, outcome.values.domain.transitions);
  EXPECT_EQ(onThreads.values.noise.transitions, outcome.values.noise.transitions);
  EXPECT_EQ(onThreads.values.start, outcome.values.start);
}

}  // namespace
