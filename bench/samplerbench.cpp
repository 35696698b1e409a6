// The path sampler per bin, with both emission models, on sparse and dense chains.
#include "benchsupport.hpp"

#include "path.hpp"
#include "sampler.hpp"

#include <benchmark/benchmark.h>

using namespace tessel;

namespace {

template <class Model>
void samplePath(benchmark::State& state, const InputVariant& variant,
                ModelRun<Model> (*makeRun)(const InputVariant&)) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const Chain& chain = chainFor(variant, bins);
  const ModelRun<Model> run = makeRun(variant);
  for (auto _ : state) {
    // Fresh path arrays for every path, as a run has them.
    PathArrays path(bins);
    pathFinder(chain.binValues, run.model, run.transition, path);
    benchmark::DoNotOptimize(path.probabilities.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bins);
  // Seconds per bin; the console shows it as for example 50.2ns.
  state.counters["time_per_bin"] =
      benchmark::Counter(bins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["records"] = chain.records;
}

template <class Model>
void registerSampler(const char* modelName, const InputVariant& variant,
                     ModelRun<Model> (*makeRun)(const InputVariant&)) {
  const std::string name = std::string("sampler/") + modelName + "/" + variant.name;
  auto* benchmark = benchmark::RegisterBenchmark(
      name.c_str(), [&variant, makeRun](benchmark::State& state) { samplePath(state, variant, makeRun); });
  benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
}

}  // namespace

void registerSamplerBenchmarks() {
  // The count model refuses negative values, so it weighs only the count chains.
  for (const InputVariant& variant : InputVariants) {
    if (!variant.differences) registerSampler("count", variant, countRun);
    registerSampler("difference", variant, differenceRun);
  }
}
