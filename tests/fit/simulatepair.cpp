// Writes one chromosome of a simulated treatment/control pair with known
// enriched stretches, as tesselbin would bin it: per bin a treatment and a
// control count, both overdispersed (a Poisson count of a gamma-distributed
// rate), the same background level in both, and stretches in which the
// treatment rises by a level of their own. Three files: the differences
// (treatment - control) for tesselminus, the treatment counts for tessel, and
// the stretches, one "first last" bin pair a line. Only nonzero values are
// written.
//   simulatepair SEED BINS DIFFERENCES COUNTS STRETCHES
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// What the simulated genome looks like: a background of about 2 reads a bin in
// each sample, stretches of 5 to 60 bins about every 1500 bins, each raising
// the treatment by a level between 25 and 90 reads a bin.
constexpr double BackgroundMean = 2.0;
constexpr double BackgroundShape = 2.0;  // the gamma shape: variance mean + mean^2 / shape
constexpr double StretchShape = 10.0;
constexpr double MeanGap = 1500.0;
constexpr int ShortestStretch = 5, LongestStretch = 60;
constexpr double LowestLevel = 25.0, HighestLevel = 90.0;

struct Counts {
  std::mt19937_64& generator;
  int draw(double mean, double shape) {
    std::gamma_distribution<double> rate(shape, mean / shape);
    std::poisson_distribution<int> count(rate(generator));
    return count(generator);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: simulatepair SEED BINS DIFFERENCES COUNTS STRETCHES\n", stderr);
    return 2;
  }
  std::mt19937_64 generator(std::strtoull(argv[1], nullptr, 10));
  const long bins = std::strtol(argv[2], nullptr, 10);
  std::FILE* differences = std::fopen(argv[3], "w");
  std::FILE* counts = std::fopen(argv[4], "w");
  std::FILE* stretches = std::fopen(argv[5], "w");
  if (differences == nullptr || counts == nullptr || stretches == nullptr) return 1;
  Counts draw{generator};
  std::geometric_distribution<long> gap(1.0 / MeanGap);
  std::uniform_int_distribution<int> length(ShortestStretch, LongestStretch);
  std::uniform_real_distribution<double> logLevel(std::log(LowestLevel), std::log(HighestLevel));
  long stretchStart = 1 + gap(generator), stretchEnd = stretchStart + length(generator);
  double level = std::exp(logLevel(generator));
  for (long i = 0; i < bins; ++i) {
    if (i == stretchEnd) {
      std::fprintf(stretches, "%ld\t%ld\n", stretchStart, stretchEnd - 1);
      stretchStart = stretchEnd + 1 + gap(generator);
      stretchEnd = stretchStart + length(generator);
      level = std::exp(logLevel(generator));
    }
    const bool enriched = i >= stretchStart && i < stretchEnd;
    const int treatment = enriched ? draw.draw(BackgroundMean + level, StretchShape) : draw.draw(BackgroundMean, BackgroundShape);
    const int control = draw.draw(BackgroundMean, BackgroundShape);
    if (treatment != control) std::fprintf(differences, "%ld\t%d\n", i, treatment - control);
    if (treatment != 0) std::fprintf(counts, "%ld\t%d\n", i, treatment);
  }
  // A stretch that the chromosome's end cuts short.
  if (stretchStart < bins) std::fprintf(stretches, "%ld\t%ld\n", stretchStart, std::min(stretchEnd, bins) - 1);
  const bool closed = std::fclose(differences) == 0;
  return closed && std::fclose(counts) == 0 && std::fclose(stretches) == 0 ? 0 : 1;
}
