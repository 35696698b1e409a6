// Window means and block medians of the background level.
#include "backgroundlevel.hpp"

#include <algorithm>

namespace tessel {

namespace {

// Prefix sums of the values and of the bins with data.
struct Prefix {
  // Entry i covers the bins before i, so a range total is one subtraction: values 2, 0, 4 give
  // sums 0, 2, 2, 6.
  std::vector<double> sum;
  std::vector<int64_t> bins;
  Prefix(const int32_t* values, const uint8_t* missing, int32_t n)
      : sum(static_cast<size_t>(n) + 1), bins(static_cast<size_t>(n) + 1) {
    for (int32_t i = 0; i < n; ++i) {
      // A bin without data repeats the previous totals, adding to neither the sum nor the divisor.
      const bool has = !missing || !missing[i];
      sum[static_cast<size_t>(i) + 1] = sum[static_cast<size_t>(i)] + (has ? static_cast<double>(values[i]) : 0.0);
      bins[static_cast<size_t>(i) + 1] = bins[static_cast<size_t>(i)] + (has ? 1 : 0);
    }
  }
  // The mean of bins [from, to) clipped to the chromosome; negative when none has data.
  double mean(int64_t from, int64_t to) const {
    const int64_t n = static_cast<int64_t>(sum.size()) - 1;
    // Windows shrink at the chromosome ends, and the division is by bins with data, so edges and
    // gaps do not pull the mean towards zero.
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, 0, n);
    const int64_t count = bins[static_cast<size_t>(to)] - bins[static_cast<size_t>(from)];
    // This mark is distinct from a real mean only while the values are non-negative;
    // treatmentLevel drops such blocks by their sign.
    if (count == 0) return -1;
    return (sum[static_cast<size_t>(to)] - sum[static_cast<size_t>(from)]) / static_cast<double>(count);
  }
};

}  // namespace

std::vector<double> controlLevel(const int32_t* control, const uint8_t* missing, int32_t bins,
                                 const LevelWindows& windows) {
  const Prefix prefix(control, missing, bins);
  std::vector<double> level(static_cast<size_t>(bins));
  const int32_t smallHalf = windows.smallBins / 2, largeHalf = windows.largeBins / 2;
  for (int32_t i = 0; i < bins; ++i) {
    // Adding the full width to the start keeps the window exact for odd and even widths: 5 bins at
    // bin 10 cover [8, 13).
    const double small = prefix.mean(int64_t{i} - smallHalf, int64_t{i} - smallHalf + windows.smallBins);
    const double large = prefix.mean(int64_t{i} - largeHalf, int64_t{i} - largeHalf + windows.largeBins);
    level[static_cast<size_t>(i)] = std::max({small, large, windows.floor});
  }
  return level;
}

std::vector<double> treatmentLevel(const int32_t* treatment, const uint8_t* missing, int32_t bins,
                                   const LevelWindows& windows) {
  const Prefix prefix(treatment, missing, bins);
  const int32_t blockBins = std::max(windows.blockBins, 1);
  // Rounds up so that a partial last block counts: 120 bins in blocks of 50 make 3 blocks.
  const int32_t blocks = (bins + blockBins - 1) / blockBins;
  std::vector<double> blockMean(static_cast<size_t>(blocks));
  for (int32_t b = 0; b < blocks; ++b)
    blockMean[static_cast<size_t>(b)] = prefix.mean(int64_t{b} * blockBins, int64_t{b + 1} * blockBins);
  std::vector<double> level(static_cast<size_t>(bins));
  std::vector<double> window;
  const int32_t half = windows.medianBlocks / 2;
  for (int32_t b = 0; b < blocks; ++b) {
    window.clear();
    // Takes half the blocks on each side plus the block itself, so 101 spans 101 blocks but 4
    // spans 5.
    for (int32_t k = std::max(0, b - half); k <= std::min(blocks - 1, b + half); ++k)
      if (blockMean[static_cast<size_t>(k)] >= 0) window.push_back(blockMean[static_cast<size_t>(k)]);
    double median = -1;
    if (!window.empty()) {
      const auto middle = window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2);
      std::nth_element(window.begin(), middle, window.end());
      median = *middle;
      // After nth_element nothing before middle exceeds it, so the lower central value is the
      // maximum there: means 1, 3, 5, 9 give (5 + 3) / 2 = 4.
      if (window.size() % 2 == 0) median = (median + *std::max_element(window.begin(), middle)) / 2;
    }
    const double value = std::max(median, windows.floor);
    // The end is capped at bins because the last block may be partial.
    std::fill(level.begin() + int64_t{b} * blockBins, level.begin() + std::min<int64_t>(int64_t{b + 1} * blockBins, bins), value);
  }
  return level;
}

}  // namespace tessel
