// The background level of every bin of a chromosome, in reads a bin of the
// level's source:
// - from a control: the larger of the control's mean over a small and over a
//   large window centred on the bin (as peak callers take the local control
//   level), so that a gain, a wave or an artefact block raises the
//   background where the control rises;
// - from the treatment alone: the median, over a wide window, of the
//   treatment's mean in blocks, which foreground domains narrower than half
//   the window do not move, so that a gain of megabases raises the
//   background and not the calls. The window slides over the blocks, so the
//   time grows with the blocks times the logarithm of the window.
// Bins without data (excluded) are left out of every mean and median, and
// no level is below the floor (which keeps an empty window from a level of 0).
#pragma once

#include <cstdint>
#include <vector>

namespace tessel {

enum class LevelSource { Control, Treatment };

// Window widths in bins (each at least 1) and the floor. A parameter file
// may name windows far wider than any chromosome: every width wider than the
// chromosome weighs alike, so the widths are kept whole, never narrowed.
struct LevelWindows {
  int64_t smallBins = 5;
  int64_t largeBins = 50;
  int64_t blockBins = 50;
  int64_t medianBlocks = 101;
  double floor = 0;
};

// missing may be null (no bin is missing); values has bins entries.
std::vector<double> controlLevel(const int32_t* control, const uint8_t* missing, int32_t bins,
                                 const LevelWindows& windows);
std::vector<double> treatmentLevel(const int32_t* treatment, const uint8_t* missing, int32_t bins,
                                   const LevelWindows& windows);

}  // namespace tessel
