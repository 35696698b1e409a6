// The observation reader on generated files, in bytes/s (the console shows
// MiB/s as M/s) and records/s.
#include "benchsupport.hpp"

#include "observations.hpp"

#include <benchmark/benchmark.h>

using namespace tessel;

namespace {

// Measures readData on one generated file per variant and bin count. The file is obtained before
// the timed loop, and its summary supplies the bytes and records from which the rates are
// computed. The lambdas registered below keep a reference to their variant, which must outlive the
// run.
void readObservations(benchmark::State& state, const InputVariant& variant) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const GeneratedFile& file = generatedFileFor(variant, bins);
  for (auto _ : state) {
    // The result dies at the end of the iteration, so freeing it is timed too.
    Observations read = readData(file.name, bins);
    benchmark::DoNotOptimize(read.count);
  }
  state.SetBytesProcessed(state.iterations() * file.summary.bytes);
  state.SetItemsProcessed(state.iterations() * file.summary.records);
  state.counters["records"] = static_cast<double>(file.summary.records);
}

}  // namespace

void registerReaderBenchmarks() {
  for (const InputVariant& variant : InputVariants) {
    auto* benchmark = benchmark::RegisterBenchmark(
        (std::string("reader/") + variant.name).c_str(),
        [&variant](benchmark::State& state) { readObservations(state, variant); });
    benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
  }
}
