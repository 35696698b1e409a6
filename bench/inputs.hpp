// Realistic inputs for measuring the programs: one chromosome of alternating
// background gaps and foreground stretches, each bin's value drawn from the
// Poisson rate of its state, only nonzero bins written. Fixed seeds, so a
// variant and a size always give the same file.
#pragma once

#include "transition.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The project's names, for the declarations below and the files that include them.
using namespace tessel;

// The bin size the parameter files are written for (their widths are in positions).
inline constexpr int32_t InputBinSize = 200;
// The numerator of the enter probability in the parameter files; background gaps
// are as long on average as that probability makes them.
inline constexpr double InputEnterNumerator = 10.0;
inline constexpr double InputMeanGap = ScaleDivisor / InputEnterNumerator;
// Foreground stretches of 16 bins on average (3.2 kb of 200 bp bins).
inline constexpr double InputMeanStretch = 16.0;

struct InputVariant {
  const char* name;
  bool differences;        // a first count minus a second count, for tesselminus
  bool dense;              // every bin nonzero: zeros are drawn again
  double backgroundRate;   // per count, in the background
  double foregroundRate;   // the count (or the first count) in the foreground
  double secondForegroundRate;  // the second count in the foreground (differences)
  uint64_t seed;
};

// sparse: about 7 % of the bins nonzero, as a read-count track of small bins.
// dense: every bin nonzero, as a deep track. diff-*: the same for differences
// of a treatment and a control count.
inline constexpr InputVariant InputVariants[] = {
    {"sparse", false, false, 50.0 / ScaleDivisor, 5.0, 0.0, 20260101},
    {"dense", false, true, 3.0, 8.0, 0.0, 20260102},
    {"diff-sparse", true, false, 0.01, 5.0, 0.5, 20260103},
    {"diff-dense", true, true, 3.0, 8.0, 3.0, 20260104},
};

// The variant of that name; nullptr when there is none.
const InputVariant* findVariant(std::string_view name);
// The variant names separated by blanks, for usage texts.
std::string variantNames();

// xoshiro256** seeded through splitmix64: fast and the same on every platform.
class InputRandom {
 public:
  explicit InputRandom(uint64_t seed);
  uint64_t next();
  // Uniform in [0, 1), 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t s_[4];
};

// Poisson counts by inversion of a tabulated distribution function.
class PoissonDraw {
 public:
  explicit PoissonDraw(double rate);
  int32_t draw(InputRandom& random) const { return countAt(random.uniform()); }
  // A count of at least 1 (the distribution cut at 0 and scaled).
  int32_t drawNonzero(InputRandom& random) const {
    return countAt(cdf_[0] + random.uniform() * (1.0 - cdf_[0]));
  }

 private:
  int32_t countAt(double u) const {
    int32_t k = 0;
    const int32_t last = static_cast<int32_t>(cdf_.size()) - 1;
    while (k < last && u >= cdf_[k]) ++k;
    return k;
  }
  std::vector<double> cdf_;
};

// Calls onRecord(bin, value) for every nonzero bin of a chromosome of `bins`
// bins, in bin order; returns the number of foreground bins.
template <class OnRecord>
int64_t generateRecords(const InputVariant& variant, int32_t bins, OnRecord&& onRecord) {
  InputRandom random(variant.seed);
  const PoissonDraw background(variant.backgroundRate);
  const PoissonDraw foreground(variant.foregroundRate);
  const PoissonDraw second(variant.differences ? variant.secondForegroundRate : 1.0);
  // Geometric lengths of at least 1 bin with the given mean.
  auto length = [&random](double mean) {
    const double u = 1.0 - random.uniform();  // in (0, 1]
    return 1 + static_cast<int64_t>(std::floor(std::log(u) / std::log1p(-1.0 / mean)));
  };
  int64_t foregroundBins = 0;
  bool inForeground = false;
  int64_t stateEnd = length(InputMeanGap);
  for (int32_t bin = 0; bin < bins; ++bin) {
    while (bin >= stateEnd) {
      inForeground = !inForeground;
      stateEnd += length(inForeground ? InputMeanStretch : InputMeanGap);
    }
    foregroundBins += inForeground;
    const PoissonDraw& first = inForeground ? foreground : background;
    int32_t value;
    if (!variant.differences) {
      value = variant.dense ? first.drawNonzero(random) : first.draw(random);
    } else {
      const PoissonDraw& control = inForeground ? second : background;
      do value = first.draw(random) - control.draw(random);
      while (variant.dense && value == 0);
    }
    if (value != 0) onRecord(bin, value);
  }
  return foregroundBins;
}

struct InputSummary {
  int64_t records = 0;
  int64_t bytes = 0;
  int64_t foregroundBins = 0;
};

// Writes the observation file: a header line, then "bin<TAB>value" per record.
// Ends the process with one line when the file cannot be written.
InputSummary writeObservationFile(const std::string& name, const InputVariant& variant, int32_t bins);

// The parameter lines of tessel (count variants) or tesselminus (every variant;
// a count is read as a difference against a control at the background rate),
// matching the variant's rates and InputBinSize. Empty when the program cannot
// read the variant (tessel refuses negative counts).
std::vector<double> parameterValues(const InputVariant& variant, std::string_view program);
void writeParameterFile(const std::string& name, const std::vector<double>& values);
