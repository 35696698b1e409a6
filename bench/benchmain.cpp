// tessel-benchmarks: micro-benchmarks of the sampler, the observation reader and
// the result writer. Google Benchmark's options apply (--benchmark_filter=...).
#include "benchsupport.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>


int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerSamplerBenchmarks();
  registerPosteriorBenchmarks();
  registerReaderBenchmarks();
  registerWriterBenchmarks();
  // The sampler seeds its generator from rand(): the same paths on every run.
  std::srand(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeScratch();
  return 0;
}
