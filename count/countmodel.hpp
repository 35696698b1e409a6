// The count emission model of tessel: a read count weighed by a background and a
// foreground Poisson rate.
#pragma once

#include "sampler.hpp"

#include <algorithm>
#include <cstdint>

// Counts above this are certainly foreground; the ceiling itself is still weighed.
inline constexpr int32_t CountCeiling = 100;

class CountEmissionModel {
 public:
  static constexpr const char* widthLabel = "width=";
  static constexpr const char* stayLabel = " a=";

  // p1, p2 and p3 are lines 1 to 3 of the parameter file; multiplier is line 6
  // truncated toward zero.
  CountEmissionModel(double p1, double p2, double p3, int32_t multiplier);

  static double foregroundRate(double p2, double p3, int32_t multiplier) { return (multiplier * p2) / p3; }
  static double backgroundRate(double p1, int32_t multiplier) { return (multiplier * p1) / ScaleDivisor; }

  // Computes the two rates, prints them, and weighs every count up to the ceiling.
  void prepare();
  // 0 is certainly background, counts above the ceiling certainly foreground.
  // (Negative counts never reach the model: checkValue refuses them.)
  const EmissionPair& pairFor(int32_t count) const { return pairs_[std::clamp(count, 0, CountCeiling + 1)]; }
  // Counts cannot be negative.
  static void checkValue(int32_t count, int32_t bin);

  // The pair of a count from 1 to the ceiling, straight from the two Poisson
  // probabilities, with its logarithms.
  static EmissionPair weigh(int32_t count, double lambdaForeground, double lambdaBackground);

  double lambdaForeground() const { return lambdaForeground_; }
  double lambdaBackground() const { return lambdaBackground_; }

 private:
  double p1_, p2_, p3_;
  int32_t multiplier_;
  double lambdaForeground_ = 0;
  double lambdaBackground_ = 0;
  EmissionPair pairs_[CountCeiling + 2] = {};  // every count to the ceiling, then one for all above
};
