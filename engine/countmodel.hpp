// The count emission model of tessel: a read count weighed by a background and a
// foreground Poisson rate, with what tesselfit needs of the same table.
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
  const EmissionPair& pairOfClass(int valueClass) const { return pairs_[valueClass]; }

  // ln of the class's total, the factor that makes its weights probabilities.
  double logTotal(int valueClass) const { return logTotals_[valueClass]; }

  // ln P(class | state), the likelihood the fit maximises: the class's weight
  // for the state times pb + pf, the two Poisson probabilities the pair
  // divides, so that the two states keep exactly the pair's ratio. A count of
  // 0 has its background probability; the counts above the ceiling have 0
  // here and their own foreground probabilities in aboveCeilingLogProbability.
  double logProbability(int valueClass, int state) const {
    return (state == 0 ? pairs_[valueClass].logW0 : pairs_[valueClass].logW1) + logTotals_[valueClass];
  }

  // ln of the foreground probabilities of counts above the ceiling, from how
  // many there are, their sum and the sum of their ln k!.
  double aboveCeilingLogProbability(int64_t counts, double sum, double logFactorials) const;

  // The foreground's probability of a count above the ceiling: mostly there,
  // the foreground lies where the table no longer weighs.
  double foregroundBeyondTable() const { return foregroundBeyond_; }

  // The pair of a count from 1 to the ceiling, straight from the two Poisson
  // probabilities, with its logarithms.
  static EmissionPair weigh(int32_t count, double lambdaForeground, double lambdaBackground);

 private:
  EmissionPair pairs_[ClassCount] = {};  // every count to the ceiling, then one for all above
  double logTotals_[ClassCount] = {};
  double foregroundRate_;
  double foregroundBeyond_;
};

}  // namespace tessel
