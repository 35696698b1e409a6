// Window means and block medians of the background level.
#include "backgroundlevel.hpp"

#include <algorithm>
#include <iterator>
#include <set>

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
  const int64_t smallHalf = windows.smallBins / 2, largeHalf = windows.largeBins / 2;
  for (int32_t i = 0; i < bins; ++i) {
    const double small = prefix.mean(int64_t{i} - smallHalf, int64_t{i} - smallHalf + windows.smallBins);
    const double large = prefix.mean(int64_t{i} - largeHalf, int64_t{i} - largeHalf + windows.largeBins);
    level[static_cast<size_t>(i)] = std::max({small, large, windows.floor});
  }
  return level;
}

namespace {

// The median of a window of values that slides: the lower half and the upper
// half of the window, the upper one holding the middle value when the count
// is odd. The median of an even count is the mean of the two middle values.
class SlidingMedian {
 public:
  void add(double value) {
    if (!upper_.empty() && value >= *upper_.begin())
      upper_.insert(value);
    else
      lower_.insert(value);
    balance();
  }
  void remove(double value) {
    if (!lower_.empty() && value <= *lower_.rbegin())
      lower_.erase(lower_.find(value));
    else
      upper_.erase(upper_.find(value));
    balance();
  }
  bool empty() const { return upper_.empty(); }
  double median() const {
    const double middle = *upper_.begin();
    return lower_.size() == upper_.size() ? (middle + *lower_.rbegin()) / 2 : middle;
  }

 private:
  // The lower half holds the smallest floor(n / 2) values.
  void balance() {
    const size_t lowerSize = (lower_.size() + upper_.size()) / 2;
    while (lower_.size() > lowerSize) {
      upper_.insert(*lower_.rbegin());
      lower_.erase(std::prev(lower_.end()));
    }
    while (lower_.size() < lowerSize) {
      lower_.insert(*upper_.begin());
      upper_.erase(upper_.begin());
    }
  }
  std::multiset<double> lower_, upper_;
};

}  // namespace

std::vector<double> treatmentLevel(const int32_t* treatment, const uint8_t* missing, int32_t bins,
                                   const LevelWindows& windows) {
  const Prefix prefix(treatment, missing, bins);
  const int64_t blockBins = std::max<int64_t>(windows.blockBins, 1);
  const int64_t blocks = (int64_t{bins} + blockBins - 1) / blockBins;
  std::vector<double> blockMean(static_cast<size_t>(blocks));
  for (int64_t b = 0; b < blocks; ++b)
    blockMean[static_cast<size_t>(b)] = prefix.mean(b * blockBins, (b + 1) * blockBins);
  std::vector<double> level(static_cast<size_t>(bins));
  // Blocks without data (a mean below 0) are in no window.
  SlidingMedian window;
  const int64_t half = windows.medianBlocks / 2;
  for (int64_t k = 0; k < std::min(blocks, half); ++k)
    if (blockMean[static_cast<size_t>(k)] >= 0) window.add(blockMean[static_cast<size_t>(k)]);
  for (int64_t b = 0; b < blocks; ++b) {
    // The window of b: blocks b - half to b + half, within the chromosome.
    if (const int64_t entering = b + half; entering < blocks && blockMean[static_cast<size_t>(entering)] >= 0)
      window.add(blockMean[static_cast<size_t>(entering)]);
    if (const int64_t leaving = b - half - 1; leaving >= 0 && blockMean[static_cast<size_t>(leaving)] >= 0)
      window.remove(blockMean[static_cast<size_t>(leaving)]);
    const double value = std::max(window.empty() ? -1.0 : window.median(), windows.floor);
    std::fill(level.begin() + b * blockBins, level.begin() + std::min<int64_t>((b + 1) * blockBins, bins), value);
  }
  return level;
}

}  // namespace tessel
