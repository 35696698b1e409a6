// The region file: one tab-separated line per region of the path, in bin order:
// chromosome, start and end in positions, name fg<k>, score, ".", P (the
// probability that every bin of the region is foreground), the mean foreground
// probability of its bins, their mean value, and 1 - P at full precision
// (from ln P, so that regions whose P rounds to 1 stay apart). The score is
// min(1000, round(10 x posterior error)), the posterior error -log10(1 - P)
// at most 300, as peak callers score their p-values. Its writer (tessel,
// tesselminus --regions) and the reader of its P (tesselregions).
#pragma once

#include "binarray.hpp"
#include "path.hpp"
#include "regionprobability.hpp"
#include "takenfile.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// P from its logarithm with six significant digits: "1" and "0" only for a
// probability of exactly 1 or 0; one just below 1 is 0.999999, and one below
// the smallest double is written from its logarithm (1.5e-400).
std::string formatProbability(double logProbability);

// Where 1 - P is 0 (P exactly 1) the posterior error is this.
inline constexpr double PosteriorErrorCap = 300.0;
// -log10(1 - P) of a P given as its logarithm, at most PosteriorErrorCap.
double posteriorErrorOfLog(double logProbability);
// The same of a 1 - P given as it stands.
double posteriorErrorOfComplement(double complement);
// min(1000, round(10 x posterior error)).
int32_t regionScore(double logProbability);
int32_t scoreOfPosteriorError(double posteriorError);

// Writes every region's line into the region file the run has taken, the
// chromosome named as requested. Throws the Refusal (status 30) of a file
// that cannot be written.
void writeRegions(TakenFile& file, const std::string& chromosome, int32_t binSize, const RegionList& regions,
                  const PathArrays& path, const BinValueArray& binValues);

// A region as the reader takes it: its start and end, its P and 1 - P (from
// the tenth column, or 1 - P of the sixth-digit P in a file of nine), and the
// mean value of all its bins, listed in the result file or not.
struct RegionProbability {
  int64_t start = 0;  // in positions, as the region file writes them
  int64_t end = 0;
  double probability = 0.0;
  double complement = 1.0;
  std::string chromosome;  // the first column, as written
  double meanValue = 0.0;
};

// What is wrong with a line, or nullptr when it is a region (then written to
// *region): every column as the writer writes it, and, with the tenth, P and
// 1 - P that agree to P's six digits and the score of that 1 - P.
// previousEnd is the end of the region before, -1 for the first line.
const char* parseRegionLine(std::string_view line, int64_t previousEnd, RegionProbability* region);

// Every region of the named region file, each of the chromosome given, where
// one is; throws the refusal of a file that cannot be read or of its first
// malformed line ("<file>:<line>: <what>").
std::vector<RegionProbability> readRegionProbabilities(const std::string& name, const std::string* chromosome = nullptr);

}  // namespace tessel
