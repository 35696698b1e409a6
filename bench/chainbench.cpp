// tessel-chainbenchmarks: the chain of many states per bin, for chains of 2,
// 8 and 28 dense states, 28 as 4 domain states x 7 noise levels, and 56 as a
// joint domain chain of 8 (two conditions: neither, both, only the first,
// only the second, each weak or strong) x 7 noise levels and as 2 x 4 x 7
// (three factors): the posterior of a state set, the same with the exact
// probabilities of the regions of the Viterbi path, Viterbi, a sampled path
// and one expectation step of the fit, each on one thread over one chromosome
// simulated from the chain itself. Besides the time a bin, the heap the call
// takes beyond its inputs and outputs, a bin (bytes_per_bin), counted by the
// allocation functions of heapcount.cpp.
#include "chaincounts.hpp"
#include "chainposterior.hpp"
#include "chainsampler.hpp"
#include "chainviterbi.hpp"
#include "expectation.hpp"
#include "heapcount.hpp"
#include "numerics.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace tessel;

namespace {

struct Shape {
  const char* name;
  std::vector<int> factors;  // one factor: a dense chain
};

const Shape Shapes[] = {
    {"dense2", {2}}, {"dense8", {8}}, {"dense28", {28}}, {"factored4x7", {4, 7}}, {"factored8x7", {8, 7}},
    {"factored2x4x7", {2, 4, 7}},
};

// A noise chain of n states: each left with probability leave, to every
// other state alike.
FactorChain noiseFactor(int n, double leave) {
  FactorChain factor{n, std::vector<double>(static_cast<size_t>(n * n))};
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) factor.transitions[static_cast<size_t>(a * n + b)] = a == b ? 1 - leave : leave / (n - 1);
  return factor;
}

// A domain chain of n states: the background (state 0) left with
// probability 0.002, to every domain state alike, and each domain state left
// for the background with probability 0.01: about a sixth of the bins in
// domains of 100 bins on average.
FactorChain domainFactor(int n) {
  FactorChain factor{n, std::vector<double>(static_cast<size_t>(n * n))};
  for (int b = 0; b < n; ++b) factor.transitions[static_cast<size_t>(b)] = b == 0 ? 0.998 : 0.002 / (n - 1);
  for (int a = 1; a < n; ++a) {
    factor.transitions[static_cast<size_t>(a * n)] = 0.01;
    factor.transitions[static_cast<size_t>(a * n + a)] = 0.99;
  }
  return factor;
}

// The chain, its classes (counts 0 .. 59, Poisson of a mean of 2 times each
// factor's share: 6^(a / (n - 1)) for the first factor's state a, 2^(a / (n -
// 1)) for the others', so that the first factor is the domain and the rest
// modulate it), a chromosome simulated from the chain with 1 % of its bins
// without data, and the states whose first factor is not 0: the foreground.
struct Setup {
  StateChain chain;
  ClassEmissions emissions;
  std::vector<int32_t> classOf;
  StateMask foreground;
};

Setup setupFor(const Shape& shape, int64_t bins) {
  std::vector<FactorChain> factors;
  int K = 1;
  for (size_t f = 0; f < shape.factors.size(); ++f) {
    const int n = shape.factors[f];
    factors.push_back(f == 0 ? domainFactor(n) : noiseFactor(n, f + 1 == shape.factors.size() ? 0.05 : 0.002));
    K *= n;
  }
  std::vector<double> start(static_cast<size_t>(K), 1.0 / K);
  StateChain chain(std::move(start), std::move(factors));
  constexpr int Counts = 60;
  ClassEmissions emissions(K);
  std::vector<double> mean(static_cast<size_t>(K));
  for (int x = 0; x < K; ++x) {
    double m = 2;
    for (int f = 0; f < chain.factorCount(); ++f) {
      const int n = chain.factor(f).states;
      if (n > 1) m *= std::pow(f == 0 ? 6.0 : 2.0, static_cast<double>(chain.factorState(x, f)) / (n - 1));
    }
    mean[static_cast<size_t>(x)] = m;
  }
  for (int k = 0; k < Counts; ++k) {
    std::vector<double> logP;
    for (int x = 0; x < K; ++x) logP.push_back(logPoisson(k, mean[static_cast<size_t>(x)]));
    emissions.addLogProbabilities(logP);
  }
  const int32_t noData = emissions.addUnweighed();
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<int32_t> classOf(static_cast<size_t>(bins));
  int state = 0;
  for (int64_t i = 0; i < bins; ++i) {
    if (i > 0) {
      double u = uniform(random);
      int next = K - 1;
      for (int y = 0; y < K; ++y)
        if ((u -= chain.transition(state, y)) < 0) {
          next = y;
          break;
        }
      state = next;
    }
    std::poisson_distribution<int> poisson(mean[static_cast<size_t>(state)]);
    classOf[static_cast<size_t>(i)] = uniform(random) < 0.01 ? noData : std::min(poisson(random), Counts - 1);
  }
  const StateMask foreground = chain.where([](std::span<const int> digits) { return digits[0] != 0; });
  return {std::move(chain), std::move(emissions), std::move(classOf), foreground};
}

enum class Run { Posterior, PosteriorRegions, Viterbi, Sampled, Expectation };

// One call of the run; what it allocates is what the engine takes.
void runOnce(Run run, const Setup& s, std::vector<double>& probabilities, std::vector<int32_t>& path,
             std::vector<ChainInterval>& regions, const ClassChains<int32_t>& chains, const StateChainTable& table) {
  switch (run) {
    case Run::Posterior: {
      ChainPosteriorRequest request;
      request.masks = {{s.foreground, probabilities}};
      benchmark::DoNotOptimize(chainPosterior(s.classOf, s.chain, s.emissions, request));
      break;
    }
    case Run::PosteriorRegions: {
      ChainPosteriorRequest request;
      request.masks = {{s.foreground, probabilities}};
      request.intervals = &regions;
      benchmark::DoNotOptimize(chainPosterior(s.classOf, s.chain, s.emissions, request));
      break;
    }
    case Run::Viterbi:
      benchmark::DoNotOptimize(chainViterbi(s.classOf, s.chain, s.emissions, path));
      break;
    case Run::Sampled: {
      Generator g{1, 2, 3};
      benchmark::DoNotOptimize(sampleChainPath(s.classOf, s.chain, s.emissions, path, g));
      break;
    }
    case Run::Expectation: {
      ExpectationWork work;
      StateChainCounts counts(table.chain, table.emissions.classCount());
      benchmark::DoNotOptimize(expectation(chains, table, 1, work, counts));
      break;
    }
  }
  benchmark::ClobberMemory();
}

void chainRun(benchmark::State& state, const Shape& shape, Run run) {
  const int64_t bins = state.range(0);
  const Setup s = setupFor(shape, bins);
  std::vector<double> probabilities(static_cast<size_t>(bins));
  std::vector<int32_t> path(static_cast<size_t>(bins));
  chainViterbi(s.classOf, s.chain, s.emissions, path);
  std::vector<ChainInterval> regions = maskRuns(path, s.foreground);
  ClassChains<int32_t> chains;
  if (run == Run::Expectation) chains.add(s.classOf, s.emissions.classCount());
  const StateChainTable table{s.chain, s.emissions, 0};
  const size_t before = heapBytes();
  resetHeapPeak();
  runOnce(run, s, probabilities, path, regions, chains, table);
  const double taken = static_cast<double>(heapPeak() - before);
  for (auto _ : state) runOnce(run, s, probabilities, path, regions, chains, table);
  state.SetItemsProcessed(state.iterations() * bins);
  state.counters["time_per_bin"] =
      benchmark::Counter(static_cast<double>(bins), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_bin"] = taken / static_cast<double>(bins);
  state.counters["states"] = s.chain.states();
  if (run == Run::PosteriorRegions) {
    int64_t inRegions = 0;
    for (const ChainInterval& region : regions) inRegions += region.last - region.first + 1;
    state.counters["regions"] = static_cast<double>(regions.size());
    state.counters["share_in_regions"] = static_cast<double>(inRegions) / static_cast<double>(bins);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const struct {
    const char* name;
    Run run;
  } runs[] = {{"posterior", Run::Posterior},
              {"posterior-regions", Run::PosteriorRegions},
              {"viterbi", Run::Viterbi},
              {"sampled", Run::Sampled},
              {"expectation", Run::Expectation}};
  for (const auto& r : runs)
    for (const Shape& shape : Shapes) {
      const std::string name = std::string("chain/") + r.name + "/" + shape.name;
      const Run run = r.run;
      benchmark::RegisterBenchmark(name.c_str(), [&shape, run](benchmark::State& state) { chainRun(state, shape, run); })
          ->ArgName("bins")
          ->Arg(4096)
          ->Arg(1 << 20)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
