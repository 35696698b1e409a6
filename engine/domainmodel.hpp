// The domain model: negative binomial counts around a background that varies
// along the chromosome. A bin's mean is the background level of its place
// times a scale: one scale for the background; for the foreground a mixture
// of two, a stronger and a weaker enrichment in fitted shares, since domains
// differ in how enriched they are. One size for every count (variance = mean
// + mean^2 / size): the spread is the library's, the enrichment scales the
// mean, and so a higher count always weighs more for the foreground (a
// foreground of a smaller size would explain zeros, a depletion, better than
// the background does). The chain engine weighs values:
// here a bin's value is its class, the pair of its count and its level in
// steps of 1/32 of a doubling, so that every class is weighed once and the
// forward filter, posterior, Viterbi path and sampler run unchanged.
#pragma once

#include "emission.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tessel {

// Treatment reads a bin per unit of background level, and the sizes.
struct DomainRates {
  double backgroundScale = 1;
  double foregroundScale = 4;  // the stronger part of the foreground
  double weakScale = 2;        // the weaker part
  double weakShare = 0.5;      // of the foreground's bins
  double size = 5;
};

// ln of the two parts of the foreground's probability of a count at a level,
// each with its share: ln((1 - share) NB(strong)) and ln(share NB(weak)).
struct ForegroundParts {
  double strong;
  double weak;
};
ForegroundParts foregroundParts(const DomainRates& rates, int32_t count, double level);

// ln of the negative binomial probability of count k with the mean and size.
double logNegativeBinomial(int32_t k, double mean, double size);

// The level in steps of 1/LevelSteps of a doubling, within +-LevelClassRange.
inline constexpr int32_t LevelSteps = 32;
inline constexpr int32_t LevelClassRange = 40 * LevelSteps;
int32_t levelClassOf(double level);
double levelOfClass(int32_t levelClass);

// A bin's class: its count and level class, or a bin without data (excluded),
// weighed 1 in both states.
struct BinClass {
  int32_t count = 0;
  int32_t levelClass = 0;
  bool missing = false;
};

// Numbers the classes as the bins bring them, first seen first.
class DomainClasses {
 public:
  DomainClasses();
  int32_t idOf(int32_t count, int32_t levelClass);
  int32_t missingId();
  const std::vector<BinClass>& classes() const { return classes_; }
  int32_t size() const { return static_cast<int32_t>(classes_.size()); }

 private:
  static constexpr int32_t DenseCounts = 64;
  std::vector<int32_t> dense_;  // [levelClass + range][count] for counts below DenseCounts, -1 when new
  std::unordered_map<uint64_t, int32_t> sparse_;
  int32_t missing_ = -1;
  std::vector<BinClass> classes_;
};

// One class weighed: its emission pair, normalised so that w0 + w1 = 1, and
// the logarithm of the total the normalisation took out (the fit's likelihood
// adds it back). A bin without data weighs 1 in both states, its total 1.
struct WeighedClass {
  EmissionPair pair;
  double logTotal;
};
WeighedClass weighDomainClass(const DomainRates& rates, const BinClass& c);

// The emission pair of every class.
class DomainEmissionModel {
 public:
  DomainEmissionModel(const DomainRates& rates, const std::vector<BinClass>& classes);
  const EmissionPair& pairFor(int32_t id) const { return pairs_[static_cast<size_t>(id)]; }
  const std::vector<EmissionPair>& pairs() const { return pairs_; }

 private:
  std::vector<EmissionPair> pairs_;
};

}  // namespace tessel

namespace tessel {

// The class of every bin from its count, level and whether it has data
// (missing may be null).
void classifyBins(const int32_t* counts, const double* level, const uint8_t* missing, int32_t bins,
                  DomainClasses& classes, int32_t* ids);

}  // namespace tessel
