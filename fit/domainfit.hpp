// The domain model as the fit weighs it: Baum-Welch over the (count, level)
// classes of every chromosome, numbered over all of them, weighed by
// tesseldomain's own pairs. The maximisation takes the transitions in closed
// form (no width cap), the scales of the background and of the foreground's
// two parts by Newton's method for a given size, and their one negative
// binomial size by a golden-section search of the likelihood maximised over
// the scales; SQUAREM steps (baumwelch.hpp) where its parts trade bins.
#pragma once

#include "baumwelch.hpp"
#include "domainmodel.hpp"
#include "domainparameters.hpp"
#include "fitmodel.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace tessel {

class DomainFit {
 public:
  using Values = DomainParameters;
  using ClassIndex = int32_t;
  using Acceleration = SquaremSteps;
  // The classes are many: one set of counts a part of a genome of many
  // contigs would not fit.
  static constexpr int64_t UnitBins = int64_t(1) << 20;

  // Adds a chromosome: each bin's count, background level and whether it has
  // data (missing may be null).
  void addChromosome(const int32_t* counts, const double* level, const uint8_t* missing, int32_t bins);

  const ClassChains<ClassIndex>& chains() const { return chains_; }
  int classCount() const { return classes_.size(); }
  const std::vector<BinClass>& classes() const { return classes_.classes(); }

  ClassTable classTable(const Values& values) const;
  TransitionTable transitions(const Values& values) const { return values.transitions(); }
  Values maximise(const ExpectedCounts& counts, const Values& values) const;
  static FittedChecks checks(const Values& values);

  // The log-likelihood of the bins, 1 .. L-1 of every chromosome, with every
  // bin background: the background scale and size that maximise it, from
  // like's.
  double backgroundOnlyLogLikelihood(const Values& like) const;

  // The fitted values as a point of the plane where every value is free: the
  // logarithms of scales and sizes, the log-odds of shares and probabilities;
  // and back, the other values those of like.
  using Point = std::array<double, 7>;
  static Point pointOf(const Values& values);
  static Values valuesAt(const Point& point, Values like);

 private:
  DomainClasses classes_;
  ClassChains<ClassIndex> chains_;
};

// How much a fit's foreground raises the log-likelihood over the background
// alone, and what its five values cost by the Bayesian information
// criterion (half the logarithm of the weighed bins each): a gain below the
// cost is no foreground found.
struct ForegroundGain {
  double gain;
  double cost;
};
ForegroundGain foregroundOverBackground(const DomainFit& fit, const DomainParameters& fitted, double logLikelihood);

}  // namespace tessel
