// The domain model with correlated noise as the fit weighs it: Baum-Welch on
// the chain of many states over the (count, level) classes of every
// chromosome, numbered over all of them, weighed as tesseldomain weighs them
// (engine/noisedomainmodel). The maximisation takes the chain in closed form
// (the domain states' entries and stays, weak and strong with one stay; the
// noise's jump rate from the expected jumps, at least one a NoiseLengthBound),
// and the background scale, the three enrichments (each at least
// exp(2 spread)) and the spread by Newton's method for the size, the size by
// a golden-section search, each step taken only where it raises the expected
// log-likelihood.
#pragma once

#include "baumwelch.hpp"
#include "domainmodel.hpp"
#include "domainparameters.hpp"
#include "fitmodel.hpp"
#include "noisedomainmodel.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessel {

// No more of the bins in the foreground than this, at rest: a fit that
// would put more there has taken the background for a domain.
inline constexpr double MostForegroundShare = 0.5;

class NoiseDomainFit {
 public:
  using Values = DomainParameters;  // with noise
  using ClassIndex = int32_t;
  using Acceleration = SquaremSteps;
  // Counts of their own for every 65,536 bins or so (a unit holds 28 values a
  // class): the chromosomes of a genome on several threads.
  static constexpr int64_t UnitBins = int64_t(1) << 16;

  // Adds a chromosome: each bin's count, background level and whether it has
  // data (missing may be null); floor is the level's.
  void addChromosome(const int32_t* counts, const double* level, const uint8_t* missing, double floor, int32_t bins);

  // The threads of the maximisation (its sums are the same on any number).
  void setThreads(int threads) { threads_ = threads; }

  const ClassChains<ClassIndex>& chains() const { return chains_; }
  int classCount() const { return classes_.size(); }
  const std::vector<BinClass>& classes() const { return classes_.classes(); }

  StateChainTable chainTable(const Values& values) const;
  Values maximise(const StateChainCounts& counts, const Values& values) const;
  static FittedChecks checks(const Values& values);

  // The fitted values as a point where every value is free (logarithms of
  // scales, sizes, the spread and enrichments, log-odds of probabilities),
  // and back, the other values those of like.
  using Point = std::array<double, 12>;
  static Point pointOf(const Values& values);
  static Values valuesAt(const Point& point, Values like);

 private:
  DomainClasses classes_;
  ClassChains<ClassIndex> chains_;
  int threads_ = 1;
};

// A domain state whose entry is this or less is switched off: the fit keeps
// its entry, so no bin comes to it. A state is switched off where it raises
// the log-likelihood, over the same values without it, by less than its
// values cost by the Bayesian information criterion (half the logarithm of
// the bins a value): a state the data do not hold takes the noise's crests.
inline constexpr double SwitchedOff = 1e-300;
bool isSwitchedOff(const DomainParameters& values, int d);
DomainParameters switchedOff(DomainParameters values, int d);
double stateValueCost(const NoiseDomainFit& fit, int d);
// The log-likelihood of the values (one expectation step).
double logLikelihoodOf(const NoiseDomainFit& fit, const DomainParameters& values, int threads);

// Of the domain states not switched off, the one whose values add least to
// the log-likelihood of the fitted values over what they cost, and that net
// gain (the state to switch off where it is below 0); nothing where every
// domain state is switched off.
struct WeakestDomainState {
  int state;
  double netGain;
};
std::optional<WeakestDomainState> weakestDomainState(const NoiseDomainFit& fit, const DomainParameters& values,
                                                     double logLikelihood, int threads);

// Refuses (one line, status 1) a fit whose foreground is held at its most
// share of the bins (it would take more), or whose background scale is below
// a tenth of the treatment's reads a read of level: the background took only
// the emptiest bins, and the domains the rest. The refusal names the folder.
void requireBackgroundFound(const NoiseDomainFit& fit, const DomainParameters& fitted, const std::string& folder);

// Where the fit starts on the data: the background scale from the ratio of
// all counts to all levels, a size of 5, noise of spread 0.2 and 10 kb;
// weak, strong and peak states 2, 4 and 8 times the background; domains of
// 50 kb and peaks of 1.5 kb, entered once in 1000 bins each. settings gives
// the bin size and the level's.
DomainParameters noiseDomainStart(const NoiseDomainFit& fit, DomainParameters settings);

}  // namespace tessel
