// The paths, posteriors and regions of the fitted model.
#include "contrastcalls.hpp"

#include "chainposterior.hpp"
#include "chainregions.hpp"
#include "chainsampler.hpp"
#include "chainviterbi.hpp"
#include "regionprobability.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessel {

double CalledRegion::falseShare() const { return std::exp(logNone); }

namespace {

// Works in one order: the bins' emission classes, the path, the path's runs as intervals, then the
// posterior over bins and intervals, and last the regions. Only the path depends on the posterior
// flag; the probabilities are computed either way. The log-likelihood is added to the total over
// chromosomes.
void callChromosome(const ContrastBins& bins, size_t index, const ContrastValues& values, const StateChain& chain,
                    bool posterior, Generator& generator, ContrastCalls& calls) {
  const ContrastStates states(static_cast<int>(values.conditions.size()), values.conditionStates);
  const int k = states.states();
  std::vector<float>& probabilities = calls.binProbabilities[index];
  // Sized before the early return, so binProbabilities has an entry of the right length for a
  // chromosome without bins too.
  probabilities.assign(static_cast<size_t>(bins.bins), 0.0f);
  if (bins.bins == 0) return;
  ClassEmissions table(k);
  std::vector<int32_t> classOf(static_cast<size_t>(bins.bins));
  addBinClasses(values, bins, table, classOf);
  std::vector<int32_t> path(static_cast<size_t>(bins.bins));
  if (posterior)
    chainViterbi(classOf, chain, table, path);
  else
    sampleChainPath(classOf, chain, table, path, generator);
  std::vector<ChainInterval> intervals;
  std::vector<int> directions;
  // Each push to intervals has its push to directions, so that one index finds both.
  const auto addRuns = [&](StateMask mask, int direction) {
    for (const ChainInterval& run : maskRuns(path, mask)) {
      intervals.push_back(run);
      directions.push_back(direction);
    }
  };
  // For two conditions the bins' probability covers a difference in either direction, while the
  // runs below are taken for each direction apart.
  const StateMask reported = states.conditions() == 2 ? states.differs() : states.foreground(0);
  if (states.conditions() == 2) {
    // Taken separately, a gained run that touches a lost one stays two regions, each with its own
    // direction and probability.
    addRuns(states.gained(), +1);
    addRuns(states.lost(), -1);
  } else {
    addRuns(reported, 0);
  }
  std::vector<double> probability(static_cast<size_t>(bins.bins));
  ChainPosteriorRequest request;
  request.masks.push_back({reported, probability});
  // Passed by pointer, and complete by now: each interval's logNone is read only after
  // chainPosterior has run.
  request.intervals = &intervals;
  calls.logLikelihood += chainPosterior(classOf, chain, table, request);
  for (size_t b = 0; b < probability.size(); ++b) probabilities[b] = static_cast<float>(probability[b]);
  // In bin order, whatever their direction.
  std::vector<size_t> order(intervals.size());
  // Indices are sorted rather than the intervals, which would lose their match with directions.
  // Gained runs at bins 10 and 50 and a lost one at 30 are stored as 10, 50, 30 and visited as 0,
  // 2, 1.
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return intervals[a].first < intervals[b].first; });
  for (const size_t i : order) {
    CalledRegion region;
    region.chromosome = index;
    region.first = intervals[i].first;
    region.last = intervals[i].last;
    region.direction = directions[i];
    region.logNone = intervals[i].logNone;
    if (states.conditions() == 2) {
      region.foldChange = log2FoldChange(meanReadsOver(values, bins, 0, region.first, region.last, ReadsPer::Scale),
                                         meanReadsOver(values, bins, 1, region.first, region.last, ReadsPer::Scale));
    } else {
      const double enrichment = meanReadsOver(values, bins, -1, region.first, region.last, ReadsPer::Background);
      // An enrichment of 4 gives 2. Zero would give minus infinity, so it is reported as 0.
      region.foldChange = enrichment > 0 ? std::log2(enrichment) : 0;
    }
    calls.regions.push_back(region);
  }
}

}  // namespace

ContrastCalls callContrast(const ContrastInput& input, const ContrastValues& values, bool posterior) {
  ContrastCalls calls;
  calls.binProbabilities.resize(input.bins.size());
  const StateChain chain = chainOf(values);
  Generator generator{};
  // One generator runs on through all chromosomes, so their order affects the sampled paths. The
  // most probable path needs no random numbers, and the generator is then left unseeded.
  if (!posterior) generator = seededGenerator();
  for (size_t c = 0; c < input.bins.size(); ++c)
    callChromosome(input.bins[c], c, values, chain, posterior, generator, calls);
  return calls;
}

// Hands over logNone beside the share itself because exp() reaches 0 below about -745, where
// logNone can still tell two regions apart.
std::vector<double> bayesianFdr(const std::vector<CalledRegion>& regions) {
  return bayesianFdr(
      regions.size(), [&](size_t k) { return regions[k].logNone; }, [&](size_t k) { return regions[k].falseShare(); });
}

}  // namespace tessel
