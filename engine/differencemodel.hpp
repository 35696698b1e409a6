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

// The distribution of the difference of a Poisson count of rate rateFirst and
// one of rate rateSecond as the tables hold it: entry k the sum over the second
// count j of P(k + j) P(j) up to the tables' end, that is the probability that
// the first count exceeds the second by k and is at most 99 (the cut).
struct DifferenceDistribution {
  double rateFirst, rateSecond;
  double entries[DifferenceTableSize];
  // ln of each entry, summed in log space where the entry falls below the
  // normal doubles; minus infinity where even the logarithms of its terms
  // overflow.
  double logEntries[DifferenceTableSize];
  // ln of the probability of a first count beyond the tables, 100 and more.
  double logFirstBeyond;
};

DifferenceDistribution differenceDistribution(double rateFirst, double rateSecond);

// The two tables of a run: one rate for both counts in the background, two in
// the foreground.
struct DifferenceTables {
  double background[DifferenceTableSize];
  double foreground[DifferenceTableSize];
};

DifferenceTables differenceTables(const DifferenceRates& rates);

class DifferenceEmissionModel {
 public:
  // The value classes, the entries of the table: 0 and every negative
  // difference, which are weighed as 0, then 1 to 99, then one for every
  // difference from the table size up.
  static constexpr int ClassCount = DifferenceTableSize + 1;
  static constexpr int TableEndClass = DifferenceTableSize;
  static int classOf(int32_t difference) { return std::clamp(difference, 0, DifferenceTableSize); }

  // Weighs every difference in the tables once.
  explicit DifferenceEmissionModel(const DifferenceRates& rates);
  // The same from the two distributions, for a fit that holds one of them
  // (fit/differencefit forms the classes' totals from the same two).
  DifferenceEmissionModel(const DifferenceDistribution& background, const DifferenceDistribution& foreground);

  // 0 and every negative difference are certainly background, differences from
  // the table size up certainly foreground.
  const EmissionPair& pairFor(int32_t difference) const { return pairs_[classOf(difference)]; }

 private:
  EmissionPair pairs_[ClassCount] = {};  // every difference in the tables, then one for all above
};

}  // namespace tessel
