// The runs of a state set along a path.
#include "chainregions.hpp"

namespace tessel {

std::vector<ChainInterval> maskRuns(std::span<const int32_t> states, StateMask mask) {
  std::vector<ChainInterval> runs;
  const int32_t L = static_cast<int32_t>(states.size());
  for (int32_t i = 0; i < L; ++i) {
    if (!mask.contains(states[static_cast<size_t>(i)])) continue;
    const int32_t first = i;
    while (i + 1 < L && mask.contains(states[static_cast<size_t>(i) + 1])) ++i;
    runs.push_back(ChainInterval{first, i, mask});
  }
  return runs;
}

}  // namespace tessel
