// The domain model's values and what follows from them.
#include "domainparameters.hpp"

#include <algorithm>

namespace tessel {

namespace {

// Rounds to the nearest whole bin, never below one: with bins of 200, 1000 positions give 5 bins
// and 50 positions give 1.
int64_t binsOf(int64_t positions, int32_t binSize) {
  return std::max<int64_t>(1, (positions + binSize / 2) / binSize);
}

}  // namespace

LevelWindows DomainParameters::windows() const {
  LevelWindows w;
  w.smallBins = binsOf(smallWindow, binSize);
  w.largeBins = binsOf(largeWindow, binSize);
  w.blockBins = binsOf(block, binSize);
  // Counted in whole blocks, rounded down: 1000000 over 10000 gives 100. The inner maximum keeps a
  // block of 0 from dividing by zero.
  w.medianBlocks = std::max<int64_t>(1, medianWindow / std::max<int64_t>(block, 1));
  w.floor = levelFloor;
  return w;
}

TransitionTable DomainParameters::transitions() const { return makeTransitionTable(enter, stay); }

}  // namespace tessel
