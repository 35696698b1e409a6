// The observation reader on several threads against the reader on one, on the
// same bytes: the same record count and changed values, the same refusal or the same bin values,
// whatever the chunk size and the number of threads.
#include "countmodel.hpp"
#include "observations.hpp"

#include "fuzzinput.hpp"

#include <optional>
#include <vector>

using namespace tessel;

namespace {

struct Outcome {
  int32_t count = 0;
  int32_t fractional = 0, negative = 0;
  std::optional<std::string> refusal;
  std::vector<int32_t> binValues;
  bool operator==(const Outcome&) const = default;
};

Outcome readWith(const std::string& name, int32_t L, const ValueRule& rule, ReaderThreads work) {
  Outcome outcome;
  try {
    Observations read = readData(name, L, rule, work);
    outcome.count = read.count;
    outcome.fractional = read.changes.fractional;
    outcome.negative = read.changes.negative;
    const BinValueArray applied = std::move(read).accepted();
    outcome.binValues.assign(applied.data(), applied.data() + L);
  } catch (const Refusal& refusal) {
    outcome.refusal = refusal.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = writeScratchFile("threaded", data, size);
  // Counts (negative ones refused) on even sizes, differences on odd ones.
  const ValueRule rule = size % 2 == 0 ? CountRule : ValueRule{};
  const int32_t L = 1 + (size > 0 ? data[0] % 64 : 0);
  const int threads = 2 + (size > 1 ? data[1] % 7 : 0);
  const size_t chunkBytes = 1 + (size > 0 ? data[size - 1] % 64 : 0);
  const Outcome one = readWith(name, L, rule, {1});
  const Outcome several = readWith(name, L, rule, {threads, chunkBytes});
  FUZZ_REQUIRE(several == one);
  return 0;
}
