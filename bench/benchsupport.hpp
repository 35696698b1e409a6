// What the micro-benchmarks share: generated chains and files made once per
// size, the model of a variant made from its parameter file, and a quiet
// standard output for the lines that the measured functions print.
#pragma once

#include "countmodel.hpp"
#include "countparameters.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "inputs.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Chain lengths of every benchmark; the smallest is the one the smoke test runs.
inline constexpr int32_t BenchmarkBins[] = {4096, 1 << 20, 1 << 23};

// The records of a generated chain, as readData hands them to the sampler.
struct Chain {
  int32_t bins = 0;
  std::vector<int32_t> binIndices;
  std::vector<double> values;
  int32_t count() const { return static_cast<int32_t>(binIndices.size()); }
};
const Chain& chainFor(const InputVariant& variant, int32_t bins);

// A generated observation file in the benchmarks' scratch folder.
struct InputFile {
  std::string name;
  InputSummary summary;
};
const InputFile& inputFileFor(const InputVariant& variant, int32_t bins);

// The three per-bin arrays of one sampled path, as writeResults reads them.
struct SampledChain {
  std::vector<int32_t> states;
  std::vector<double> probabilities;
  std::vector<int32_t> binValues;
  int64_t reportedLines = 0;
};
const SampledChain& sampledChainFor(const InputVariant& variant, int32_t bins);

// A folder for the benchmarks' files, made on first use; removeScratch deletes it.
const std::string& scratchFolder();
void removeScratch();

// While alive, standard output goes to /dev/null (the measured functions print
// their console lines); the benchmark's own report is written after it ends.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

// An unprepared model with the sampler's two other model arguments, made from
// the variant's parameter file through the programs' own parameter rules.
template <class Model>
struct ModelRun {
  Model model;
  double enterNumerator;
  double width;
};

inline ModelRun<CountEmissionModel> countRun(const InputVariant& variant) {
  const CountModelValues v = countModelValues(parameterValues(variant, "tessel"), InputBinSize);
  return {CountEmissionModel(v.p1, v.p2, v.p3, v.multiplier), v.p3, v.width};
}

inline ModelRun<DifferenceEmissionModel> differenceRun(const InputVariant& variant) {
  const DifferenceModelValues v = differenceModelValues(parameterValues(variant, "tesselminus"), InputBinSize);
  return {DifferenceEmissionModel(v.foregroundRateFirst, v.foregroundRateSecond, v.backgroundRate),
          v.enterNumerator, v.width};
}

// Each file of benchmarks registers its own, for every size in BenchmarkBins.
void registerSamplerBenchmarks();
void registerReaderBenchmarks();
void registerWriterBenchmarks();
