// What the micro-benchmarks share: generated chains and files made once per
// size, and the model of a variant made from its parameter file.
#pragma once

#include "countmodel.hpp"
#include "countparameters.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "inputs.hpp"
#include "path.hpp"
#include "transition.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The project's names, for the declarations below and the files that include them.
using namespace tessel;

// Chain lengths of every benchmark; the smallest is the one the smoke test runs.
inline constexpr int32_t BenchmarkBins[] = {4096, 1 << 20, 1 << 23};

// The bin values of a generated chain, as readData hands them to the sampler.
struct Chain {
  BinValueArray binValues;
  int32_t records = 0;
};
const Chain& chainFor(const InputVariant& variant, int32_t bins);

// A generated observation file in the benchmarks' scratch folder.
struct GeneratedFile {
  std::string name;
  InputSummary summary;
};
const GeneratedFile& generatedFileFor(const InputVariant& variant, int32_t bins);

// The three per-bin arrays of one sampled path, as writeResults reads them.
struct SampledChain {
  PathArrays path;
  const BinValueArray* binValues;
  int64_t reportedLines = 0;
};
const SampledChain& sampledChainFor(const InputVariant& variant, int32_t bins);

// A folder for the benchmarks' files, made on first use; removeScratch deletes it.
const std::string& scratchFolder();
void removeScratch();

// A model with the run's transition, made from the variant's parameter file
// through the programs' own parameter rules.
template <class Model>
struct ModelRun {
  Model model;
  Transition transition;
};

inline ModelRun<CountEmissionModel> countRun(const InputVariant& variant) {
  const CountValues v = countValues(parameterValues(variant, "tessel"), InputBinSize);
  return {CountEmissionModel(v.rates), v.transition};
}

inline ModelRun<DifferenceEmissionModel> differenceRun(const InputVariant& variant) {
  const DifferenceValues v = differenceValues(parameterValues(variant, "tesselminus"), InputBinSize);
  return {DifferenceEmissionModel(v.rates), v.transition};
}

// Each file of benchmarks registers its own, for every size in BenchmarkBins.
void registerSamplerBenchmarks();
void registerPosteriorBenchmarks();
void registerReaderBenchmarks();
void registerWriterBenchmarks();
