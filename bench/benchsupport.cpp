// Inputs made once per variant and size.
#include "benchsupport.hpp"

#include "path.hpp"
#include "resultfile.hpp"
#include "sampler.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <unistd.h>
#include <utility>

using namespace tessel;

namespace {

using Key = std::pair<std::string, int32_t>;

// Empty means that no folder exists: scratchFolder makes one only then, and removeScratch empties
// the name again after deleting it.
std::string scratch;

template <class Model>
SampledChain sample(const Chain& chain, const ModelRun<Model>& run) {
  // Only the path belongs to the result; binValues points into the given chain, which must outlive
  // it. Chains from chainFor do, as its static map keeps them until the program ends.
  SampledChain sampled{PathArrays(chain.binValues.size()), &chain.binValues};
  pathFinder(chain.binValues, run.model, run.transition, sampled.path);
  for (int32_t i = 0; i < chain.binValues.size(); ++i) sampled.reportedLines += sampled.path.probabilities[i] > ReportThreshold;
  return sampled;
}

}  // namespace

const Chain& chainFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, Chain> chains;
  // Only a new key gets an empty Chain to fill; a repeated variant and size returns the stored
  // one. Map elements don't move when others are added, so references handed out earlier stay
  // valid.
  auto [at, added] = chains.try_emplace(Key(variant.name, bins));
  Chain& chain = at->second;
  if (added) {
    chain.binValues = BinValueArray(bins);
    generateRecords(variant, bins, [&chain](int32_t bin, int32_t value) {
      chain.binValues[bin] = value;
      ++chain.records;
    });
  }
  return chain;
}

const GeneratedFile& generatedFileFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, GeneratedFile> files;
  auto [at, added] = files.try_emplace(Key(variant.name, bins));
  GeneratedFile& file = at->second;
  if (added) {
    file.name = scratchFolder() + "/" + variant.name + "-" + std::to_string(bins) + ".txt";
    file.summary = writeObservationFile(file.name, variant, bins);
  }
  return file;
}

const SampledChain& sampledChainFor(const InputVariant& variant, int32_t bins) {
  static std::map<Key, SampledChain> sampledChains;
  const Key key(variant.name, bins);
  auto at = sampledChains.find(key);
  // The arguments of emplace are evaluated even for a key that exists, so the lookup comes first
  // and a path is sampled only once per key.
  if (at == sampledChains.end()) {
    const Chain& chain = chainFor(variant, bins);
    at = sampledChains
             .emplace(key, variant.differences ? sample(chain, differenceRun(variant)) : sample(chain, countRun(variant)))
             .first;
  }
  return at->second;
}

const std::string& scratchFolder() {
  if (scratch.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-benchmarks-XXXXXX").string();
    // mkdtemp replaces the X's within pattern itself, so afterwards pattern holds the name of the
    // folder that was made.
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
  // With an error_code, a failed deletion is reported there instead of thrown, so cleaning up
  // cannot end the program.
  std::filesystem::remove_all(scratch, ignored);
  scratch.clear();
}
