// The domain model with a background that follows correlated noise: the
// domain model's counts (negative binomial around the background level, one
// size) on the chain of many states, as the product of two factor chains:
// - the domain: background, weak and strong domains that share one length
//   distribution (a weak state of its own length would take the crests of
//   the background's long waves), and short peaks;
// - the noise: NoiseLevels log-normal levels of the background that stay,
//   or jump to a level drawn anew from their distribution, with a rate of at
//   least one jump in NoiseLengthBound positions (chromatin's correlation
//   length; noise without a bound takes the weak domains).
// A bin's mean is level x backgroundScale x exp(spread z) x enrichment, z the
// noise level's standard normal value; every enrichment is at least
// exp(2 spread), since a step up within the noise's two standard deviations
// cannot be told from the noise by its height.
//
// A bin without a treatment read whose level is at its floor (no read of the
// level's source around it) tells nothing of enrichment: it is weighed 1 in
// every state, as a bin without data, and carries the chain's prior. So is
// a bin whose level is LevelCeilingOverFloor times the floor (a hundred
// times the genome's mean) or more: a pile-up of the level's source, an
// artefact, which no background scale fits with the rest.
#pragma once

#include "chainposterior.hpp"
#include "classemissions.hpp"
#include "domainmodel.hpp"
#include "path.hpp"
#include "regionprobability.hpp"
#include "statechain.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessel {

inline constexpr int DomainStates = 4;  // background, weak, strong, peak
inline constexpr int NoiseLevels = 7;
inline constexpr int NoiseDomainStates = DomainStates * NoiseLevels;
inline constexpr double NoiseLengthBound = 20000;  // positions
// No enrichment below exp(EnrichmentOverNoise x spread).
inline constexpr double EnrichmentOverNoise = 2;
inline constexpr double LevelCeilingOverFloor = 1000;

enum DomainState { Background = 0, WeakDomain = 1, StrongDomain = 2, PeakDomain = 3 };

// The values beyond the domain model's background scale and size.
struct NoiseDomainRates {
  double spread = 0.2;  // standard deviation of the noise on the log scale
  double jump = 0.1;    // probability that a bin's noise level is drawn anew
  // Of weak, strong and peak: the mean over the background's, the chance that
  // a background bin is followed by one of them.
  std::array<double, DomainStates> enrichment{1, 2, 5, 8};
  std::array<double, DomainStates> enter{0, 1e-3, 1e-3, 1e-3};
  double domainStay = 0.98;  // weak and strong
  double peakStay = 0.5;
};

// The standard normal value of noise level l, and the level's weight in the
// noise's distribution (the weights sum to 1).
double noiseValue(int level);
double noiseWeight(int level);

// The state of domain state d at noise level l, and back.
inline int noiseDomainState(int d, int level) { return d * NoiseLevels + level; }
inline int domainOf(int state) { return state / NoiseLevels; }

// The lowest enrichment at a spread, and the lowest jump rate at a bin size.
double lowestEnrichment(double spread);
double lowestJump(int32_t binSize);

// The chain: bin 0 as the bin after a background bin, its noise level drawn
// from the noise's distribution.
StateChain noiseDomainChain(const NoiseDomainRates& rates);
// The foreground: every state of a domain state but the background.
StateMask noiseForeground(const StateChain& chain);
// The share of the bins in the foreground in the chain at rest.
double foregroundShareAtRest(const NoiseDomainRates& rates);

// ln P(count | level, state) of every state.
void noiseDomainLogProbabilities(const DomainRates& base, const NoiseDomainRates& rates, int32_t count, double level,
                                 std::span<double, NoiseDomainStates> out);
// The weights of every class (a missing class weighed 1 in every state).
ClassEmissions noiseDomainEmissions(const DomainRates& base, const NoiseDomainRates& rates,
                                    const std::vector<BinClass>& classes);

// The class of every bin, as classifyBins, and a bin without a read at the
// floor level, or at a level of the ceiling, as one without data.
void classifyNoiseBins(const int32_t* counts, const double* level, const uint8_t* missing, double floor, int32_t bins,
                       DomainClasses& classes, int32_t* ids);

// The path of a run of the model on one chromosome: each bin's state (1 in
// a domain state but the background) and probability of the foreground, and
// the regions (the runs of foreground) each with ln P(it holds foreground,
// that is, not every bin of it is background).
// - posterior: the most probable path and the exact posterior;
// - sampled: one path drawn with the generator seeded as the two-state
//   sampler seeds it, each bin's probability that of its draw; with paths > 1
//   the regions' probabilities are the share of the paths, the first one
//   included, in which they hold foreground.
RegionList noiseDomainPath(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                           bool posterior, const RegionWeighing& weighing, PathArrays& path);

}  // namespace tessel
