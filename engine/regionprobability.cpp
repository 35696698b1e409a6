// Regions of a path and the share of sampled paths in which each is foreground.
#include "regionprobability.hpp"

#include "sampler.hpp"

#include <cmath>

namespace tessel {

RegionList foregroundRuns(const StateArray& states) {
  RegionList regions;
  const int32_t L = states.size();
  for (int32_t i = 0; i < L; ++i) {
    if (states[i] != 1) continue;
    const int32_t first = i;
    while (i + 1 < L && states[i + 1] == 1) ++i;
    regions.push_back(Region{first, i, 0.0});
  }
  return regions;
}

void shareOfFurtherPaths(const TransitionTable& T, const double* logOdds, int32_t binCount, int32_t count,
                         RegionList& regions, int32_t* s1, int32_t* s2, int32_t* s3) {
  std::vector<int32_t> foregroundPaths(regions.size(), 1);
  const BackwardOdds backward(T);
  Generator g{*s1, *s2, *s3};
  for (int32_t path = 0; path < count; ++path) {
    const BackgroundOdds* odds = &backward.last;
    size_t current = regions.size();  // one past the region the next bins belong to
    bool whole = true;                // every bin of the current region drawn in state 1 so far
    for (int32_t i = binCount - 1; i >= 0; --i) {
      const int32_t state = drawState(odds->probability(logOdds[i]), g);
      odds = &backward.given[state];
      if (current == 0 || i > regions[current - 1].last) continue;
      whole = whole && state == 1;
      if (i == regions[current - 1].first) {
        if (whole) ++foregroundPaths[current - 1];
        --current;
        whole = true;
      }
    }
  }
  *s1 = g.s1, *s2 = g.s2, *s3 = g.s3;
  const double paths = static_cast<double>(count) + 1;
  for (size_t r = 0; r < regions.size(); ++r)
    regions[r].logProbability = std::log(static_cast<double>(foregroundPaths[r]) / paths);
}

}  // namespace tessel
