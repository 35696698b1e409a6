// tessel-fitbenchmarks: one Baum-Welch iteration of tesselfit per bin (the
// forward-backward over the value classes, then the maximisation step), with
// both models, on the generated sparse and dense chains.
#include "benchsupport.hpp"

#include "baumwelch.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The chain's bin values as tesselfit's value classes.
template <class Model>
std::vector<ChromosomeClasses> classesOf(const Chain& chain) {
  ChromosomeClasses chromosome;
  chromosome.classOf.resize(static_cast<size_t>(chain.binValues.size()));
  for (int32_t bin = 0; bin < chain.binValues.size(); ++bin) {
    const int c = Model::Emission::classOf(chain.binValues[bin]);
    chromosome.classOf[static_cast<size_t>(bin)] = static_cast<uint8_t>(c);
    if constexpr (std::is_same_v<Model, CountFit>)
      if (c == CountFit::AboveCeilingClass && bin > 0) {
        chromosome.aboveCeilingSum += chain.binValues[bin];
        ++chromosome.aboveCeilingBins;
      }
  }
  return {std::move(chromosome)};
}

template <class Model>
void fitIteration(benchmark::State& state, const InputVariant& variant, FitValues<typename Model::Rates> start) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const std::vector<ChromosomeClasses> chromosomes = classesOf<Model>(chainFor(variant, bins));
  const std::vector<double> binsOfClass = weighedBinsOfClass(chromosomes, Model::ClassCount);
  ExpectationWork work;
  for (auto _ : state) {
    ExpectedCounts counts(Model::ClassCount);
    const double logLikelihood = expectation<Model>(chromosomes, binsOfClass, start, work, counts);
    const typename Model::Rates next = Model::maximise(counts, start.rates, chromosomes);
    benchmark::DoNotOptimize(logLikelihood);
    benchmark::DoNotOptimize(next);
  }
  state.SetItemsProcessed(state.iterations() * bins);
  state.counters["time_per_bin"] =
      benchmark::Counter(bins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Values>
ChainTransitions chainOf(const Values& values) {
  return {values.transition.enter, values.transition.stay};
}

void registerFit(const InputVariant& variant) {
  const std::string suffix = std::string("/") + variant.name;
  benchmark::internal::Benchmark* benchmark;
  if (!variant.differences) {
    const CountValues v = countValues(parameterValues(variant, "tessel"), InputBinSize);
    const FitValues<CountRates> start{v.rates, chainOf(v)};
    benchmark = benchmark::RegisterBenchmark(("fit/count" + suffix).c_str(), [&variant, start](benchmark::State& state) {
      fitIteration<CountFit>(state, variant, start);
    });
    benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
  }
  const DifferenceValues v = differenceValues(parameterValues(variant, "tesselminus"), InputBinSize);
  const FitValues<DifferenceRates> start{v.rates, chainOf(v)};
  benchmark = benchmark::RegisterBenchmark(("fit/difference" + suffix).c_str(), [&variant, start](benchmark::State& state) {
    fitIteration<DifferenceFit>(state, variant, start);
  });
  benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const InputVariant& variant : InputVariants) registerFit(variant);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeScratch();
  return 0;
}
