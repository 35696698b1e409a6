// Inputs made once per variant and size, and the quiet standard output.
#include "benchsupport.hpp"

#include "memory.hpp"
#include "results.hpp"
#include "sampler.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <unistd.h>
#include <utility>

namespace {

using Key = std::pair<std::string, int32_t>;

std::string scratch;

template <class Model>
SampledChain sample(const Chain& chain, ModelRun<Model> run) {
  SampledChain sampled;
  sampled.states.resize(static_cast<size_t>(chain.bins));
  sampled.probabilities.resize(static_cast<size_t>(chain.bins));
  int32_t* binValues = nullptr;
  {
    QuietStdout quiet;
    pathFinder(chain.count(), chain.binIndices.data(), chain.values.data(), chain.bins, sampled.states.data(),
               sampled.probabilities.data(), binValues, run.model, run.enterNumerator, run.width);
  }
  sampled.binValues.assign(binValues, binValues + chain.bins);
  releaseBins(binValues);
  for (double p : sampled.probabilities) sampled.reportedLines += p > ReportThreshold;
  return sampled;
}

}  // namespace

const Chain& chainFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, Chain> chains;
  auto [at, added] = chains.try_emplace(Key(variant.name, bins));
  Chain& chain = at->second;
  if (added) {
    chain.bins = bins;
    generateRecords(variant, bins, [&chain](int32_t bin, int32_t value) {
      chain.binIndices.push_back(bin);
      chain.values.push_back(value);
    });
  }
  return chain;
}

const InputFile& inputFileFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, InputFile> files;
  auto [at, added] = files.try_emplace(Key(variant.name, bins));
  InputFile& file = at->second;
  if (added) {
    file.name = scratchFolder() + "/" + variant.name + "-" + std::to_string(bins) + ".txt";
    file.summary = writeObservationFile(file.name, variant, bins);
  }
  return file;
}

const SampledChain& sampledChainFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, SampledChain> sampledChains;
  auto [at, added] = sampledChains.try_emplace(Key(variant.name, bins));
  if (added) {
    const Chain& chain = chainFor(variant, bins);
    at->second = variant.differences ? sample(chain, differenceRun(variant)) : sample(chain, countRun(variant));
  }
  return at->second;
}

const std::string& scratchFolder() {
  if (scratch.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-benchmarks-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::printf("Unable to make a scratch folder %s\n", pattern.c_str());
      std::exit(1);
    }
    scratch = pattern;
  }
  return scratch;
}

void removeScratch() {
  if (scratch.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  scratch.clear();
}

QuietStdout::QuietStdout() {
  std::cout.flush();
  std::fflush(stdout);
  saved_ = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

QuietStdout::~QuietStdout() {
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}
