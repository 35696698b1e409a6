// The difference emission model of tesselminus: the difference of two counts,
// independent Poisson counts of one rate in the background and of two rates in
// the foreground, weighed from tables built once per run.
#pragma once

#include "differenceparameters.hpp"
#include "emission.hpp"

#include <algorithm>
#include <cstdint>

namespace tessel {

// Entries of each table, for the differences 0 to 99; 100 and above are
// certainly foreground.
inline constexpr int32_t DifferenceTableSize = 100;

// The distribution of the difference of two Poisson counts for the differences
// 0 to 99, each entry the sum over the second count j of P(k + j) P(j) up to the
// table's end: one rate for both counts in the background, two in the foreground.
struct DifferenceTables {
  double background[DifferenceTableSize];
  double foreground[DifferenceTableSize];
};

DifferenceTables differenceTables(const DifferenceRates& rates);

class DifferenceEmissionModel {
 public:
  // Weighs every difference in the tables once.
  explicit DifferenceEmissionModel(const DifferenceRates& rates);

  // 0 and every negative difference are certainly background, differences from
  // the table size up certainly foreground.
  const EmissionPair& pairFor(int32_t difference) const {
    return pairs_[std::clamp(difference, 0, DifferenceTableSize)];
  }

 private:
  EmissionPair pairs_[DifferenceTableSize + 1] = {};  // every difference in the tables, then one for all above
};

}  // namespace tessel
