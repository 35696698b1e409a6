// The two-state chain's regions weighed by whether they hold foreground.
#include "regionholds.hpp"

#include "chainposterior.hpp"
#include "classemissions.hpp"
#include "statechain.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace tessel {

// Turns the two-state run into a general chain whose classes are the emission pairs in order, so a
// bin's value serves directly as its class. One posterior pass fills every region's interval with
// the log probability of no foreground, and the complement becomes the region's score.
void weighRegionsHolding(std::span<const int32_t> values, std::span<const EmissionPair> pairs, const TransitionTable& T,
                         RegionList& regions) {
  if (regions.empty()) return;
  const StateChain chain = StateChain::dense({1.0, 0.0}, {T.t[0][0], T.t[0][1], T.t[1][0], T.t[1][1]});
  ClassEmissions emissions(2);
  emissions.reserve(static_cast<int32_t>(pairs.size()) + 1);
  for (const EmissionPair& w : pairs) emissions.addLogProbabilities(std::array<double, 2>{w.logW0, w.logW1});
  // The two-state chain never weighs bin 0: it is background, whatever its value.
  std::vector<int32_t> classes(values.begin(), values.end());
  // The unweighed class comes after those of all pairs, so it shifts no value's class.
  classes[0] = emissions.addUnweighed();
  const StateMask foreground{uint64_t{1} << 1};
  std::vector<ChainInterval> intervals;
  intervals.reserve(regions.size());
  for (const Region& r : regions) intervals.push_back(ChainInterval{r.first, r.last, foreground});
  ChainPosteriorRequest request;
  request.intervals = &intervals;
  chainPosterior(classes, chain, emissions, request);
  // Intervals were pushed in region order, so k matches. A logNone of ln 0.25 gives ln 0.75; log1p
  // keeps precision when exp(logNone) is tiny.
  for (size_t k = 0; k < regions.size(); ++k) regions[k].logProbability = std::log1p(-std::exp(intervals[k].logNone));
}

}  // namespace tessel
