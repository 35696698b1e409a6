// The difference emission model of tesselminus: the difference of two counts,
// independent Poisson counts of one rate in the background and of two rates in
// the foreground, weighed from tables built once per run.
#pragma once

#include "sampler.hpp"

#include <algorithm>
#include <cstdint>

// Entries of each table, for the differences 0 to 99; 100 and above are
// certainly foreground.
inline constexpr int32_t DifferenceTableSize = 100;

class DifferenceEmissionModel {
 public:
  static constexpr const char* widthLabel = "width= ";
  static constexpr const char* stayLabel = " a= ";

  DifferenceEmissionModel(double foregroundRateFirst, double foregroundRateSecond, double backgroundRate);

  // Fills the Poisson tables, the two difference tables and the pairs.
  void prepare();
  // 0 and every negative difference are certainly background, differences from
  // the table size up certainly foreground.
  const EmissionPair& pairFor(int32_t difference) const {
    return pairs_[std::clamp(difference, 0, DifferenceTableSize)];
  }
  // Every difference that fits a bin can be stored.
  static void checkValue(int32_t, int32_t) {}

  const double* backgroundDifferenceTable() const { return background_; }
  const double* foregroundDifferenceTable() const { return foreground_; }

 private:
  double foregroundRateFirst_, foregroundRateSecond_, backgroundRate_;
  double poissonBackground_[DifferenceTableSize] = {};
  double poissonFirst_[DifferenceTableSize] = {};
  double poissonSecond_[DifferenceTableSize] = {};
  double background_[DifferenceTableSize] = {};
  double foreground_[DifferenceTableSize] = {};
  EmissionPair pairs_[DifferenceTableSize + 1] = {};  // every difference in the tables, then one for all above
};
