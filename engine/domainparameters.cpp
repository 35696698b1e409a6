// The domain model's values and what follows from them.
#include "domainparameters.hpp"

#include <algorithm>

namespace tessel {

namespace {

int64_t binsOf(int64_t positions, int32_t binSize) {
  return std::max<int64_t>(1, (positions + binSize / 2) / binSize);
}

}  // namespace

LevelWindows DomainParameters::windows() const {
  LevelWindows w;
  w.smallBins = static_cast<int32_t>(binsOf(smallWindow, binSize));
  w.largeBins = static_cast<int32_t>(binsOf(largeWindow, binSize));
  w.blockBins = static_cast<int32_t>(binsOf(block, binSize));
  w.medianBlocks = static_cast<int32_t>(std::max<int64_t>(1, medianWindow / std::max<int64_t>(block, 1)));
  w.floor = levelFloor;
  return w;
}

TransitionTable DomainParameters::transitions() const { return makeTransitionTable(enter, stay); }

}  // namespace tessel
