// The same doubles whatever the checkpoint spacing and whatever the number of
// threads: the posterior, the path, the sampled path and the fit's expected
// counts; and a chromosome cut into parts after bins of certain state gives
// the counts of the whole within rounding.
#include "baumwelch.hpp"
#include "chaincases.hpp"
#include "chainposterior.hpp"
#include "chainviterbi.hpp"
#include "expectation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chaintest;

namespace {

TEST(Checkpoints, EverySpacingGivesTheSameDoubles) {
  const StateChain chain = randomChain({4, 7}, 51, true);
  const ClassEmissions emissions = randomClasses(chain.states(), 40, 52);
  const std::vector<int32_t> classOf = randomClassesOfBins(3001, 40, 53);
  // The states whose first factor is not 0, 21 of the 28.
  const StateMask foreground = chain.where([](std::span<const int> digits) { return digits[0] != 0; });
  struct Outcome {
    double logLikelihood;
    std::vector<double> foreground, noise;
    std::vector<double> logAll, logNone;
    std::vector<int32_t> path;
    double pathLogProbability;
    std::vector<double> occupancy;
    std::vector<std::vector<double>> transitions;
  };
  // Runs the path, the posterior and the expected counts at one spacing. The path comes first
  // because its foreground runs are the intervals the posterior is asked about, so a path that
  // changed with the spacing would change those too.
  const auto outcome = [&](int32_t checkpoint) {
    Outcome o;
    o.foreground.resize(classOf.size());
    o.noise.resize(classOf.size() * 7);
    o.path.resize(classOf.size());
    o.pathLogProbability = chainViterbi(classOf, chain, emissions, o.path, checkpoint);
    // The request keeps a pointer to these runs and chainPosterior writes logAll and logNone into
    // them, so they must live until they are read below.
    std::vector<ChainInterval> runs = maskRuns(o.path, foreground);
    ChainPosteriorRequest request;
    request.masks = {{foreground, o.foreground}};
    request.intervals = &runs;
    // Each bin writes only its own row of 7, bin 3 to places 21 to 27, so the result does not
    // depend on the order in which bins arrive.
    request.eachBin = [&](int32_t bin, std::span<const double> p) {
      factorPosterior(chain, p, 1, std::span<double>(o.noise).subspan(static_cast<size_t>(bin) * 7, 7));
    };
    request.checkpointBins = checkpoint;
    o.logLikelihood = chainPosterior(classOf, chain, emissions, request);
    for (const ChainInterval& run : runs) o.logAll.push_back(run.logAll), o.logNone.push_back(run.logNone);
    StateChainCounts counts(chain, emissions.classCount());
    ChainCountsWork work;
    // The whole chain goes in as one part, so the spacing is all that differs between the counts
    // compared.
    addChainPart({classOf.data(), 0, static_cast<int64_t>(classOf.size()), -1}, chain, emissions, work, counts, checkpoint);
    o.occupancy = counts.occupancy;
    o.transitions = counts.transitions;
    return o;
  };
  const Outcome reference = outcome(256);
  // With few or no runs, the comparisons of logAll and logNone below would show next to nothing.
  ASSERT_GT(reference.logAll.size(), 5u);
  // A checkpoint at every bin, a spacing that leaves a short last block (3001 = 428 * 7 + 5), one
  // of exactly the chain's length and one beyond it.
  for (int32_t checkpoint : {1, 7, 3001, 5000}) {
    const Outcome o = outcome(checkpoint);
    EXPECT_EQ(o.logLikelihood, reference.logLikelihood) << checkpoint;
    EXPECT_EQ(o.foreground, reference.foreground) << checkpoint;
    EXPECT_EQ(o.noise, reference.noise) << checkpoint;
    EXPECT_EQ(o.path, reference.path) << checkpoint;
    EXPECT_EQ(o.pathLogProbability, reference.pathLogProbability) << checkpoint;
    EXPECT_EQ(o.logAll, reference.logAll) << checkpoint;
    EXPECT_EQ(o.logNone, reference.logNone) << checkpoint;
    EXPECT_EQ(o.occupancy, reference.occupancy) << checkpoint;
    EXPECT_EQ(o.transitions, reference.transitions) << checkpoint;
  }
}

// Chromosomes of many lengths, two of them long enough to be cut (more than
// one part length, with bins of certain state), and a one-bin chromosome.
ClassChains<int32_t> manyChromosomes(const ClassEmissions& emissions, int randomClassCount) {
  ClassChains<int32_t> chains;
  // The table must come from tableFor, which adds the two classes of certain state last; with 12
  // random classes they are 12 and 13.
  const int32_t certainBackground = emissions.classCount() - 2, certainForeground = emissions.classCount() - 1;
  const std::vector<int64_t> lengths = {700, 1, 20000, 3 * PartBins + 20000, 5000, 123, PartBins + 15000, 9000, 2};
  uint32_t seed = 60;
  for (int64_t bins : lengths) {
    std::vector<int32_t> classOf = randomClassesOfBins(bins, randomClassCount, ++seed);
    // The step is odd, so the two classes take turns: bin 97 is background, bin 10070 foreground.
    // The chromosomes of 1 and 2 bins get neither. A known state makes the bins before and after
    // it independent, which is what allows a cut there.
    for (int64_t i = 97; i < bins; i += 9973) classOf[static_cast<size_t>(i)] = i % 2 ? certainBackground : certainForeground;
    chains.add(std::move(classOf), emissions.classCount());
  }
  return chains;
}

// The scales -1 and -2 and the left-out -3.5 are not 0, so a log-likelihood that forgot one of
// them would miss the expected value.
StateChainTable tableFor(const StateChain& chain, int randomClassCount, uint32_t seed) {
  ClassEmissions emissions = randomClasses(chain.states(), randomClassCount, seed);
  std::vector<double> certain(static_cast<size_t>(chain.states()));
  certain[0] = 1;
  emissions.addScaled(certain, -1);
  // The vector is used again, so state 0 must be cleared before the last state becomes the only
  // one allowed.
  certain[0] = 0, certain.back() = 1;
  emissions.addScaled(certain, -2);
  return {chain, std::move(emissions), -3.5};
}

TEST(ChainExpectation, AnyNumberOfThreadsGivesTheSameDoubles) {
  const StateChainTable table = tableFor(randomChain({2, 3}, 71), 12, 72);
  const ClassChains<int32_t> chains = manyChromosomes(table.emissions, 12);
  // Work and counts are made anew for each run, so nothing carries over from one thread count to
  // the next.
  const auto countsOn = [&](int threads, int64_t unitBins) {
    ExpectationWork work;
    work.threads = threads;
    StateChainCounts counts(table.chain, table.emissions.classCount());
    const double logLikelihood = expectation(chains, table, unitBins, work, counts);
    return std::make_pair(logLikelihood, counts);
  };
  for (int64_t unitBins : {int64_t{1}, int64_t{1} << 20}) {
    // The reference is taken again for each unit size; results of different unit sizes are not
    // compared with each other.
    const auto [logLikelihood, counts] = countsOn(1, unitBins);
    for (int threads : {2, 8}) {
      const auto [otherLogLikelihood, other] = countsOn(threads, unitBins);
      EXPECT_EQ(otherLogLikelihood, logLikelihood) << threads << " threads, units of " << unitBins;
      EXPECT_EQ(other.occupancy, counts.occupancy);
      EXPECT_EQ(other.start, counts.start);
      EXPECT_EQ(other.transitions, counts.transitions);
      EXPECT_EQ(other.weighedBins, counts.weighedBins);
    }
  }
}

// The parts after bins of certain state give the counts of each whole
// chromosome; the log-likelihood has every bin's class scale and what the
// classes leave out.
TEST(ChainExpectation, PartsAddUpToTheWholeChromosomes) {
  const StateChainTable table = tableFor(randomChain({3, 2}, 81, true), 10, 82);
  const ClassChains<int32_t> chains = manyChromosomes(table.emissions, 10);
  ExpectationWork work;
  work.threads = 4;
  StateChainCounts counts(table.chain, table.emissions.classCount());
  const double logLikelihood = expectation(chains, table, 1, work, counts);

  StateChainCounts whole(table.chain, table.emissions.classCount());
  // What the classes leave out enters once for the table, not once a chromosome.
  double expectedLogLikelihood = table.leftOutLogLikelihood;
  int64_t bins = 0;
  ChainCountsWork lane;
  size_t parts = 0;
  for (const std::vector<int32_t>& chromosome : chains.chromosomes) {
    const int64_t L = static_cast<int64_t>(chromosome.size());
    std::vector<WideChainPart> cut;
    // These parts are only counted, to show that cuts do occur; the counts of reference below take
    // the chromosome uncut.
    appendStateChainParts(chromosome.data(), L, table.emissions, PartBins, cut);
    parts += cut.size();
    StateChainCounts one(table.chain, table.emissions.classCount());
    addChainPart({chromosome.data(), 0, L, -1}, table.chain, table.emissions, lane, one);
    whole.add(one);
    // The scaled log-likelihood of the counts lacks the class scales, so each bin's is added here.
    for (int32_t c : chromosome) expectedLogLikelihood += table.emissions.logScaleOf(c);
    bins += L;
  }
  expectedLogLikelihood += whole.scaledLogLikelihood;
  // Nine chromosomes give 13 parts: 4 from the longest, 2 from the one of PartBins + 15000 bins
  // and 1 from each of the other seven.
  EXPECT_EQ(parts, chains.chromosomes.size() + 4);  // three cuts in one, one in another
  EXPECT_EQ(counts.weighedBins, bins);
  EXPECT_NEAR(logLikelihood, expectedLogLikelihood, 1e-10 * std::fabs(expectedLogLikelihood));
  // The bound is absolute near 0 and relative for large counts: 1e-9 for an occupancy of 0, about
  // 5e-5 for one of 50000.
  for (size_t k = 0; k < counts.occupancy.size(); ++k)
    EXPECT_NEAR(counts.occupancy[k], whole.occupancy[k], 1e-9 * (1 + whole.occupancy[k])) << k;
  for (size_t f = 0; f < counts.transitions.size(); ++f)
    for (size_t k = 0; k < counts.transitions[f].size(); ++k)
      EXPECT_NEAR(counts.transitions[f][k], whole.transitions[f][k], 1e-9 * (1 + whole.transitions[f][k])) << f << " " << k;
  for (size_t x = 0; x < counts.start.size(); ++x) EXPECT_NEAR(counts.start[x], whole.start[x], 1e-12) << x;
}

}  // namespace
