// tessel-fitbenchmarks: one Baum-Welch iteration of tesselfit per bin (the
// forward-backward over the value classes, then the maximisation step), with
// both models, on the generated sparse and dense chains: from the rates of
// the chains' parameter files, and from rates far beyond what the tables
// weigh (where a runaway fit went), on one thread and on several.
#include "benchsupport.hpp"

#include "baumwelch.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One iteration from start: the expectation step, then the maximisation (its
// values unchecked: a start far beyond the tables may leave them outside).
template <class Model>
void fitIteration(benchmark::State& state, const InputVariant& variant, typename Model::Values start) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  Model model(InputBinSize);
  model.addChromosome(chainFor(variant, bins).binValues);
  FitSteps<Model> steps(model, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    FitStep<typename Model::Values> step = steps.expect(start);
    const typename Model::Values next = model.maximise(step.counts, step.values);
    benchmark::DoNotOptimize(step.logLikelihood);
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

// Every size on one thread; the largest on 2 and 8 threads too.
void addRuns(benchmark::internal::Benchmark* benchmark) {
  // The order of the names is that of range(0) and range(1) in fitIteration. Real time is needed
  // because the default, the CPU time of the main thread, would miss the work of helper threads.
  benchmark->ArgNames({"bins", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t bins : BenchmarkBins) benchmark->Args({bins, 1});
  const int32_t largest = BenchmarkBins[std::size(BenchmarkBins) - 1];
  benchmark->Args({largest, 2})->Args({largest, 8});
}

template <class Model>
void registerRow(const std::string& name, const typename Model::Values& start, const InputVariant& variant) {
  addRuns(benchmark::RegisterBenchmark(name.c_str(), [&variant, start](benchmark::State& state) {
    fitIteration<Model>(state, variant, start);
  }));
}

// A count variant gets four rows, two for each model, and a difference variant two, since the
// count model cannot take negative values. The four variants make 12 rows, each with the five runs
// of addRuns.
void registerFit(const InputVariant& variant) {
  const std::string suffix = std::string("/") + variant.name;
  if (!variant.differences) {
    const CountValues v = countValues(parameterValues(variant, "tessel"), InputBinSize);
    const FitValues<CountRates> start{v.rates, chainOf(v)};
    registerRow<CountFit>("fit/count" + suffix, start, variant);
    FitValues<CountRates> far = start;
    // Only the foreground rate differs from the row before; chain, transition and background are
    // the same, so the two times can be compared.
    far.rates.foreground = 300;
    registerRow<CountFit>("fit/count-foreground-300" + suffix, far, variant);
  }
  const DifferenceValues v = differenceValues(parameterValues(variant, "tesselminus"), InputBinSize);
  const FitValues<DifferenceRates> start{v.rates, chainOf(v)};
  registerRow<DifferenceFit>("fit/difference" + suffix, start, variant);
  FitValues<DifferenceRates> far = start;
  far.rates.first = 6167;
  far.rates.second = 3833;
  registerRow<DifferenceFit>("fit/difference-foreground-6167-3833" + suffix, far, variant);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Rows have to be registered before RunSpecifiedBenchmarks, which runs just those it finds.
  for (const InputVariant& variant : InputVariants) registerFit(variant);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeScratch();
  return 0;
}
