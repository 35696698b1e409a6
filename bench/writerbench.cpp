// The result writer on sampled paths, in lines/s: into a file, and into
// /dev/null, where what remains is the formatting and the bare system call.
#include "benchsupport.hpp"

#include "resultfile.hpp"

#include <benchmark/benchmark.h>

using namespace tessel;

namespace {

// Times writeResults on a path sampled beforehand, once into a scratch file and once into the null
// device, for each variant and bin count. The sampled chain is fetched before the loop, so
// sampling stays out of the time, and its count of reported lines is the basis of the rates.
void writeResultFile(benchmark::State& state, const InputVariant& variant, bool intoNull) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const SampledChain& sampled = sampledChainFor(variant, bins);
  const std::string name = intoNull ? "/dev/null" : scratchFolder() + "/results-" + variant.name + ".txt";
  // Iterations reuse one name, so later ones meet the file left by the first.
  for (auto _ : state)
    writeResults(name, sampled.path, *sampled.binValues);
  state.SetItemsProcessed(state.iterations() * sampled.reportedLines);
  state.counters["lines"] = static_cast<double>(sampled.reportedLines);
  // Without reported lines the rate would be zero and its inverse meaningless, so the counter is
  // left out.
  if (sampled.reportedLines > 0)
    state.counters["time_per_line"] =
        benchmark::Counter(static_cast<double>(sampled.reportedLines),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

void registerWriterBenchmarks() {
  for (const InputVariant& variant : InputVariants) {
    for (bool intoNull : {false, true}) {
      const std::string name = std::string("writer/") + variant.name + (intoNull ? "/devnull" : "/file");
      auto* benchmark = benchmark::RegisterBenchmark(
          name.c_str(), [&variant, intoNull](benchmark::State& state) { writeResultFile(state, variant, intoNull); });
      benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
      for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
    }
  }
}
