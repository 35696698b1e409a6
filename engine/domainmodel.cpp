// Negative binomial pairs of the domain model's classes.
#include "domainmodel.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

// Works through log gamma so that large counts overflow no factorial; the mean and the size must
// be positive for every term to be finite.
double logNegativeBinomial(int32_t k, double mean, double size) {
  const double n = static_cast<double>(k);
  const double logOf = std::log(size + mean);
  double value = (std::log(size) - logOf) * size - gammaln(size);
  value += gammaln(n + size) - gammaln(n + 1);
  // A count of 0 skips this term, which for a mean of 0 would be minus infinity times 0, a NaN.
  if (k > 0) value += (std::log(mean) - logOf) * n;
  return value;
}

ForegroundParts foregroundParts(const DomainRates& rates, int32_t count, double level) {
  return {std::log1p(-rates.weakShare) + logNegativeBinomial(count, rates.foregroundScale * level, rates.size),
          std::log(rates.weakShare) + logNegativeBinomial(count, rates.weakScale * level, rates.size)};
}

// Rounds to the nearest class: a level of 1.5 is 18.7 steps, so class 19, which levelOfClass turns
// back into about 1.509. The clamp comes before the cast because a level of 0 gives minus
// infinity, which no integer holds; it lands in the lowest class.
int32_t levelClassOf(double level) {
  const double steps = std::round(std::log2(level) * LevelSteps);
  return static_cast<int32_t>(std::clamp(steps, -double(LevelClassRange), double(LevelClassRange)));
}

double levelOfClass(int32_t levelClass) { return std::exp2(static_cast<double>(levelClass) / LevelSteps); }

DomainClasses::DomainClasses() : dense_(static_cast<size_t>(2 * LevelClassRange + 1) * DenseCounts, -1) {}

// The level class must lie within LevelClassRange, as levelClassOf leaves it, and the count must
// be 0 or more, since both index the dense table directly.
int32_t DomainClasses::idOf(int32_t count, int32_t levelClass) {
  int32_t* slot;
  if (count < DenseCounts) {
    slot = &dense_[static_cast<size_t>(levelClass + LevelClassRange) * DenseCounts + static_cast<size_t>(count)];
  } else {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32) |
                         static_cast<uint32_t>(levelClass + LevelClassRange);
    slot = &sparse_.try_emplace(key, -1).first->second;
  }
  // The id is the place the class takes in classes_, so size() is read before the push.
  if (*slot < 0) {
    *slot = size();
    classes_.push_back({count, levelClass, false});
  }
  return *slot;
}

int32_t DomainClasses::missingId() {
  // Kept apart from both lookups, so that a bin with data, count 0 and level class 0 has an id of
  // its own.
  if (missing_ < 0) {
    missing_ = size();
    classes_.push_back({0, 0, true});
  }
  return missing_;
}

WeighedClass weighDomainClass(const DomainRates& rates, const BinClass& c) {
  if (c.missing) return {{1.0, 1.0, 0.0, 0.0}, 0.0};
  const double level = levelOfClass(c.levelClass);
  const double l0 = logNegativeBinomial(c.count, rates.backgroundScale * level, rates.size);
  const ForegroundParts parts = foregroundParts(rates, c.count, level);
  const double l1 = logSum(parts.strong, parts.weak);
  // Normalised as logarithms: for l0 = -800 and l1 = -801 both exponentials would be 0, yet the
  // weights come out as 0.731 and 0.269.
  const double total = logSum(l0, l1);
  return {{std::exp(l0 - total), std::exp(l1 - total), l0 - total, l1 - total}, total};
}

DomainEmissionModel::DomainEmissionModel(const DomainRates& rates, const std::vector<BinClass>& classes) {
  pairs_.reserve(classes.size());
  for (const BinClass& c : classes) pairs_.push_back(weighDomainClass(rates, c).pair);
}

}  // namespace tessel

namespace tessel {

void classifyBins(const int32_t* counts, const double* level, const uint8_t* missing, int32_t bins,
                  DomainClasses& classes, int32_t* ids) {
  for (int32_t i = 0; i < bins; ++i)
    ids[i] = missing && missing[i] ? classes.missingId() : classes.idOf(counts[i], levelClassOf(level[i]));
}

}  // namespace tessel
