// The domain model with correlated noise on the chain of many states.
#include "noisedomainmodel.hpp"

#include "chainsampler.hpp"
#include "chainviterbi.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

namespace {

// In natural logarithm units: exp(-700) is about 1e-304, still a normal double, whereas exp(-746)
// is already 0.
constexpr double LowestLogWeight = 700;

// The noise levels: -2.4 to 2.4 standard deviations in equal steps, each
// weighed by the normal density there.
struct NoiseGrid {
  std::array<double, NoiseLevels> value{}, weight{};
  NoiseGrid() {
    double sum = 0;
    for (int l = 0; l < NoiseLevels; ++l) {
      value[static_cast<size_t>(l)] = -2.4 + 4.8 * l / (NoiseLevels - 1);
      sum += weight[static_cast<size_t>(l)] = std::exp(-0.5 * value[static_cast<size_t>(l)] * value[static_cast<size_t>(l)]);
    }
    // The weights serve as probabilities in the chain's rows and its start, so they must sum to 1.
    for (double& w : weight) w /= sum;
  }
};

const NoiseGrid& grid() {
  static const NoiseGrid g;
  return g;
}

}  // namespace

double noiseValue(int level) { return grid().value[static_cast<size_t>(level)]; }
double noiseWeight(int level) { return grid().weight[static_cast<size_t>(level)]; }

// In logarithms the bound is EnrichmentOverNoise spreads above the background; without spread it
// is 1.
double lowestEnrichment(double spread) { return std::exp(EnrichmentOverNoise * spread); }
// The cap keeps this lower bound a probability below 1 however wide the bins are.
double lowestJump(int32_t binSize) { return std::min(0.9, binSize / NoiseLengthBound); }

// Builds the chain from two factors that move independently, the domain state and the noise level.
// A domain state either stays or returns to the background; there is no direct step from one
// domain state to another. The entering probabilities together must not exceed 1, or the
// background's own stay turns negative.
StateChain noiseDomainChain(const NoiseDomainRates& r) {
  FactorChain domain{DomainStates, std::vector<double>(DomainStates * DomainStates, 0.0)};
  double entering = 0;
  for (int d = 1; d < DomainStates; ++d) entering += r.enter[static_cast<size_t>(d)];
  domain.transitions[0] = 1 - entering;
  for (int d = 1; d < DomainStates; ++d) {
    const double stay = d == PeakDomain ? r.peakStay : r.domainStay;
    domain.transitions[static_cast<size_t>(d)] = r.enter[static_cast<size_t>(d)];
    domain.transitions[static_cast<size_t>(d * DomainStates)] = 1 - stay;
    domain.transitions[static_cast<size_t>(d * DomainStates + d)] = stay;
  }
  FactorChain noise{NoiseLevels, std::vector<double>(NoiseLevels * NoiseLevels, 0.0)};
  // With probability jump the level is drawn afresh from the weights, and the draw may give the
  // same level again: for a jump of 0.2 and a weight of 0.3 a level is kept with 0.8 + 0.06 =
  // 0.86. Each row so sums to 1, and the weights are the noise's distribution at rest.
  for (int a = 0; a < NoiseLevels; ++a)
    for (int b = 0; b < NoiseLevels; ++b)
      noise.transitions[static_cast<size_t>(a * NoiseLevels + b)] = (a == b ? 1 - r.jump : 0.0) + r.jump * noiseWeight(b);
  // Bin 0 as the bin after a background bin: a chromosome begins in the
  // background or enters a domain at once, so that a first bin far above the
  // background is not one that no state may hold.
  std::vector<double> start(NoiseDomainStates, 0.0);
  for (int d = 0; d < DomainStates; ++d)
    for (int l = 0; l < NoiseLevels; ++l)
      start[static_cast<size_t>(noiseDomainState(d, l))] = domain.transitions[static_cast<size_t>(d)] * noiseWeight(l);
  // The domain factor goes first: noiseForeground selects its states as factor 0.
  return StateChain(std::move(start), {std::move(domain), std::move(noise)});
}

StateMask noiseForeground(const StateChain& chain) { return chain.whereFactor(0, {WeakDomain, StrongDomain, PeakDomain}); }

// At rest the flow into a domain state equals the flow out, so its share over the background's is
// enter / (1 - stay). A single state with enter 0.01 and stay 0.9 gives a ratio of 0.1 and a share
// of 0.1 / 1.1, about 0.091. Both stay probabilities must be below 1.
double foregroundShareAtRest(const NoiseDomainRates& r) {
  double ratio = 0;
  for (int d = 1; d < DomainStates; ++d)
    ratio += r.enter[static_cast<size_t>(d)] / (1 - (d == PeakDomain ? r.peakStay : r.domainStay));
  return ratio / (1 + ratio);
}

void noiseDomainLogProbabilities(const DomainRates& base, const NoiseDomainRates& r, int32_t count, double level,
                                 std::span<double, NoiseDomainStates> out) {
  for (int d = 0; d < DomainStates; ++d)
    for (int l = 0; l < NoiseLevels; ++l) {
      // The noise multiplies the mean: with a spread of 0.5 the highest level, 2.4, raises it by
      // exp(1.2), about 3.3 times, and the lowest divides it by as much.
      const double mean = level * base.backgroundScale * r.enrichment[static_cast<size_t>(d)] *
                          std::exp(r.spread * noiseValue(l));
      out[static_cast<size_t>(noiseDomainState(d, l))] = logNegativeBinomial(count, mean, base.size);
    }
}

ClassEmissions noiseDomainEmissions(const DomainRates& base, const NoiseDomainRates& rates,
                                    const std::vector<BinClass>& classes) {
  ClassEmissions emissions(NoiseDomainStates);
  emissions.reserve(static_cast<int32_t>(classes.size()));
  std::array<double, NoiseDomainStates> logs{};
  for (const BinClass& c : classes) {
    if (c.missing) {
      // A missing class still takes its place, so that the emissions stay in step with the class
      // ids.
      emissions.addUnweighed();
      continue;
    }
    noiseDomainLogProbabilities(base, rates, c.count, levelOfClass(c.levelClass), logs);
    // No state ruled out by a bin: a weight is at least exp(-LowestLogWeight)
    // of the largest, so that a count far above every state's mean (or far
    // below) leaves the chain a way through, and no weight is lost to 0.
    const double largest = *std::max_element(logs.begin(), logs.end());
    // With a largest of -5, a state at -900 is raised to -705 and one at -600 stays as it is.
    for (double& v : logs) v = std::max(v, largest - LowestLogWeight);
    emissions.addLogProbabilities(logs);
  }
  return emissions;
}

void classifyNoiseBins(const int32_t* counts, const double* level, const uint8_t* missing, double floor, int32_t bins,
                       DomainClasses& classes, int32_t* ids) {
  for (int32_t i = 0; i < bins; ++i) {
    // Besides the bins marked missing, two kinds count as without data: no reads where the level
    // is at its floor or below, and a level at or above the ceiling. A bin with reads at the floor
    // is still weighed.
    const bool unknown = (missing && missing[i]) || (counts[i] == 0 && level[i] <= floor) ||
                         level[i] >= LevelCeilingOverFloor * floor;
    ids[i] = unknown ? classes.missingId() : classes.idOf(counts[i], levelClassOf(level[i]));
  }
}

namespace {

// The path's foreground: 1 for every bin in a domain state but the background.
void foregroundOfStates(std::span<const int32_t> states, PathArrays& path) {
  for (size_t i = 0; i < states.size(); ++i) path.states[static_cast<int32_t>(i)] = domainOf(states[i]) != Background ? 1 : 0;
}

RegionList regionsOf(const std::vector<ChainInterval>& intervals) {
  RegionList regions;
  regions.reserve(intervals.size());
  // Turns ln of the probability that no bin of the interval is foreground into ln of the
  // probability that at least one is: 0.2 for none gives ln 0.8, about -0.223. log1p keeps the
  // precision when the former is tiny.
  for (const ChainInterval& in : intervals)
    regions.push_back({in.first, in.last, std::log1p(-std::exp(in.logNone))});
  return regions;
}

}  // namespace

// Fills the path's states and foreground probabilities in one of two ways, and returns regions
// only where weighing is wanted. With posterior the path is the Viterbi path and its regions are
// weighed by the chain's posterior; otherwise the path is sampled and its regions are weighed by
// how often further sampled paths meet them. The arrays of path must have room for every bin.
RegionList noiseDomainPath(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                           bool posterior, const RegionWeighing& weighing, PathArrays& path) {
  const StateMask foreground = noiseForeground(chain);
  std::vector<int32_t> states(classes.size());
  std::span<double> probabilities(path.probabilities.data(), classes.size());
  if (posterior) {
    // The path comes first, since the intervals that chainPosterior weighs are its foreground
    // runs.
    chainViterbi(classes, chain, emissions, states);
    foregroundOfStates(states, path);
    std::vector<ChainInterval> intervals;
    ChainPosteriorRequest request;
    request.masks.push_back({foreground, probabilities});
    if (weighing.wanted) {
      intervals = maskRuns(states, foreground);
      // The request holds only a pointer, so intervals must outlive the call to chainPosterior and
      // is read after it.
      request.intervals = &intervals;
    }
    chainPosterior(classes, chain, emissions, request);
    return weighing.wanted ? regionsOf(intervals) : RegionList{};
  }
  // One generator serves the first path and all further ones in turn, so the order of the draws is
  // part of the result.
  Generator g = seededGenerator();
  SampleRequest request;
  request.conditional.push_back({foreground, probabilities});
  sampleChainPath(classes, chain, emissions, states, g, request);
  foregroundOfStates(states, path);
  // The states and probabilities are already written here; only the further paths are spared.
  if (!weighing.wanted) return {};
  std::vector<ChainInterval> intervals = maskRuns(states, foreground);
  // Each count starts at 1 because the first path, whose runs these are, holds every one of them;
  // the loop over further paths therefore starts at 1 too.
  std::vector<int32_t> held(intervals.size(), 1);
  std::vector<int32_t> further(classes.size());
  for (int32_t k = 1; k < weighing.paths; ++k) {
    sampleChainPath(classes, chain, emissions, further, g);
    // A further path holds a region when at least one of its bins there is foreground, not only
    // when it covers the whole region.
    for (size_t r = 0; r < intervals.size(); ++r) {
      bool any = false;
      for (int32_t i = intervals[r].first; i <= intervals[r].last && !any; ++i)
        any = foreground.contains(further[static_cast<size_t>(i)]);
      held[r] += any ? 1 : 0;
    }
  }
  RegionList regions;
  regions.reserve(intervals.size());
  // Each region's value is ln of the share of paths that hold it: 80 of 100 give about -0.223. As
  // held is at least 1, the logarithm is never taken of 0.
  for (size_t r = 0; r < intervals.size(); ++r)
    regions.push_back({intervals[r].first, intervals[r].last,
                       std::log(static_cast<double>(held[r]) / static_cast<double>(weighing.paths))});
  return regions;
}

}  // namespace tessel
