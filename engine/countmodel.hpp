// The count emission model of tessel: a read count weighed by a background and a
// foreground Poisson rate.
#pragma once

#include "countparameters.hpp"
#include "emission.hpp"
#include "domain.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tessel {

// Counts above this are certainly foreground; the ceiling itself is still weighed.
inline constexpr int32_t CountCeiling = 100;

// Counts cannot be negative.
inline bool isCount(int32_t value) { return value >= 0; }
std::string negativeCountLine(int32_t count, int32_t bin);
inline constexpr ValueRule CountRule{isCount, negativeCountLine};

class CountEmissionModel {
 public:
  // The value classes, the entries of the table: every count from 0 to the
  // ceiling, then one for every count above it.
  static constexpr int ClassCount = CountCeiling + 2;
  static constexpr int AboveCeilingClass = CountCeiling + 1;
  static int classOf(int32_t count) { return std::clamp(count, 0, AboveCeilingClass); }

  // Weighs every count up to the ceiling once.
  explicit CountEmissionModel(const CountRates& rates);

  // 0 is certainly background, counts above the ceiling certainly foreground.
  // (Negative counts never reach the model: CountRule refuses them.)
  const EmissionPair& pairFor(int32_t count) const { return pairs_[classOf(count)]; }

  // The pair of a count from 1 to the ceiling, straight from the two Poisson
  // probabilities, with its logarithms.
  static EmissionPair weigh(int32_t count, double lambdaForeground, double lambdaBackground);

 private:
  EmissionPair pairs_[ClassCount] = {};  // every count to the ceiling, then one for all above
};

}  // namespace tessel
