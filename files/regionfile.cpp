// Region file writer.
#include "regionfile.hpp"

#include "console.hpp"
#include "numbers.hpp"
#include "text.hpp"
#include "textfile.hpp"
#include "refusal.hpp"
#include "resultfile.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace tessel {

std::string formatProbability(double logProbability) {
  // The logarithm is tested, not its exponential: exp(-1e-20) is exactly 1.0 as a double although
  // P is below 1.
  if (logProbability == 0) return "1";
  if (logProbability == -std::numeric_limits<double>::infinity()) return "0";
  const double p = std::exp(logProbability);
  // Below DBL_MIN a double loses digits and finally becomes 0, so only normal results are
  // formatted directly.
  if (p >= DBL_MIN) {
    const std::string text = formatNumber(p);
    // Six digits would round 0.9999997 to "1", which is kept for a logarithm of exactly 0.
    return text == "1" ? "0.999999" : text;
  }
  // Below the normal doubles: mantissa and exponent from the base-10 logarithm.
  const double log10P = logProbability / std::log(10.0);
  // For a logarithm of -1000, log10P is about -434.294: the floor gives exponent -435, the
  // remainder a mantissa of 10^0.706, and the text becomes 5.07596e-435.
  double exponent = std::floor(log10P);
  double mantissa = std::pow(10.0, log10P - exponent);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.5f", mantissa);
  // A mantissa of 9.999997 prints as "10.00000"; any other has its point in second place, so these
  // two characters identify the case.
  if (digits[0] == '1' && digits[1] == '0') {  // rounded up to 10
    exponent += 1;
    std::snprintf(digits, sizeof digits, "%.5f", 1.0);
  }
  std::string text(digits);
  while (text.back() == '0') text.pop_back();
  // The zeros are stripped no further than the point, so "1.50000" becomes "1.5" and "1.00000"
  // becomes "1".
  if (text.back() == '.') text.pop_back();
  return text + "e-" + formatNumber(static_cast<int64_t>(-exponent));
}

// The negated comparison sends NaN to the cap along with 0 and negative input. A complement of
// 0.001 gives 3, and subtracting from 0.0 makes a complement of 1 give 0 rather than -0.
double posteriorErrorOfComplement(double complement) {
  if (!(complement > 0)) return PosteriorErrorCap;
  const double error = 0.0 - std::log10(complement);
  return error > PosteriorErrorCap ? PosteriorErrorCap : error;
}

// expm1 keeps a tiny 1 - P that 1 - exp() would lose: a logarithm of -1e-20 gives an error of 20,
// not the cap.
double posteriorErrorOfLog(double logProbability) { return posteriorErrorOfComplement(-std::expm1(logProbability)); }

int32_t scoreOfPosteriorError(double posteriorError) {
  // An error of 3.01 scores 30, and anything from 100 up scores 1000.
  const long score = std::lround(10 * posteriorError);
  return static_cast<int32_t>(score < 0 ? 0 : score > 1000 ? 1000 : score);
}

int32_t regionScore(double logProbability) { return scoreOfPosteriorError(posteriorErrorOfLog(logProbability)); }

void writeRegions(TakenFile& file, const std::string& chromosome, int32_t binSize, const RegionList& regions,
                  const PathArrays& path, const BinValueArray& binValues) {
  const Refusal cannotWrite(cannotWriteLine(file.name()), ExitResultFile);
  const double* probabilities = path.probabilities.data();
  const int32_t* values = binValues.data();
  std::string text;
  int64_t number = 0;
  for (const Region& region : regions) {
    double probabilitySum = 0;
    // 64 bits, since the sum of many int32_t values can exceed their range.
    int64_t valueSum = 0;
    for (int32_t i = region.first; i <= region.last; ++i) {
      probabilitySum += probabilities[i];
      valueSum += values[i];
    }
    const double bins = static_cast<double>(region.last - region.first + 1);
    // Bins are inclusive at both ends, positions are half-open: bins 2 to 4 of size 200 become 400
    // to 1000. Widening to int64_t before multiplying keeps large positions from overflowing.
    text += chromosome + "\t" + formatNumber(int64_t{region.first} * binSize) + "\t" +
            formatNumber((int64_t{region.last} + 1) * binSize) + "\tfg" + formatNumber(++number) + "\t" +
            formatNumber(int64_t{regionScore(region.logProbability)}) + "\t.\t" +
            formatProbability(region.logProbability) + "\t" + formatNumber(probabilitySum / bins) + "\t" +
            formatNumber(static_cast<double>(valueSum) / bins) + "\t" + exactText(0.0 - std::expm1(region.logProbability)) +
            "\n";
    // Lines are gathered into writes of about 64 KiB; the remainder goes out after the loop.
    if (text.size() >= (size_t(1) << 16)) {
      if (!file.write(text)) throw cannotWrite;
      text.clear();
    }
  }
  // The result of close counts too, so an error reported only then still refuses the file.
  if (!file.write(text) || !file.close()) throw cannotWrite;
}

namespace {

// Nine columns in the files of earlier versions, ten since 1 - P was added.
constexpr size_t RegionFields = 10;

// How far P, written with six significant digits, may lie from 1 - (1 - P):
// at most 5e-7, and 0.999999 stands for any P from 0.9999995 on.
constexpr double WrittenPrecision = 1.5e-6;

// The lower bound of 1 matches the writer, whose numbering starts at fg1; fg0 is refused.
bool isRegionName(std::string_view name) {
  return name.starts_with("fg") && WholeNumber<int64_t, 1>::parse(name.substr(2)).has_value();
}

}  // namespace

// Columns are checked from left to right and the first problem is returned as a string literal,
// which the caller need not free. *region is assigned only after the last check, so a refused line
// leaves it untouched.
const char* parseRegionLine(std::string_view line, int64_t previousEnd, RegionProbability* region) {
  std::string_view fields[RegionFields];
  const bool withComplement = Fields(line, Fields::Separator::Tabs).exactly(fields, RegionFields);
  if (!withComplement && !Fields(line, Fields::Separator::Tabs).exactly(fields, RegionFields - 1))
    return "not ten (or nine) tab-separated fields";
  const std::optional<int64_t> start = WholeNumber<int64_t>::parse(fields[1]), end = WholeNumber<int64_t>::parse(fields[2]);
  if (!start || !end) return "start or end is not an integer";
  if (*start < 0 || *end <= *start) return "the region is empty or negative";
  // A start equal to the previous end passes: adjacent regions may touch but not overlap.
  if (*start < previousEnd) return "the region does not follow the region before";
  if (!isRegionName(fields[3])) return "the name is not fg and a whole number from 1";
  const std::optional<int32_t> score = WholeNumber<int32_t, 0, 1000>::parse(fields[4]);
  if (!score) return "the score is not a whole number from 0 to 1000";
  if (fields[5] != ".") return "the strand is not .";
  // P below the smallest double is written from its logarithm (1.5e-400): 0 here.
  const std::optional<double> probability = fields[6].starts_with('-') ? std::nullopt : decimalNumber(fields[6], true);
  if (!probability) return "P is not a number";
  // Written as a negated range so that NaN fails as well.
  if (!(*probability >= 0.0 && *probability <= 1.0)) return "P is not from 0 to 1";
  const std::optional<double> meanProbability = decimalNumber(fields[7]);
  if (!meanProbability || !(*meanProbability >= 0.0 && *meanProbability <= 1.0))
    return "the mean probability is not from 0 to 1";
  const std::optional<double> meanValue = decimalNumber(fields[8]);
  if (!meanValue) return "the mean value is not a number";
  // The fallback for nine columns, only as fine as the written P: a P of "1" gives 0 here. Such a
  // line also skips the comparison of its score.
  double complement = 1.0 - *probability;
  if (withComplement) {
    const std::optional<double> given = decimalNumber(fields[9]);
    if (!given || !(*given >= 0.0 && *given <= 1.0)) return "1 - P is not from 0 to 1";
    complement = *given;
    // A P of 0.9999999 is written as 0.999999 beside a complement of 1e-7; they differ by 9e-7 and
    // pass.
    if (!(std::fabs(*probability - (1.0 - complement)) <= WrittenPrecision)) return "P and 1 - P do not sum to 1";
    // Both come from one ln P, the score from the 1 - P written in full.
    if (*score != scoreOfPosteriorError(posteriorErrorOfComplement(complement)))
      return "the score is not min(1000, round(10 x -log10(1 - P)))";
  }
  *region = RegionProbability{*start, *end, *probability, complement, std::string(fields[0]), *meanValue};
  return nullptr;
}

std::vector<RegionProbability> readRegionProbabilities(const std::string& name, const std::string* chromosome) {
  std::vector<RegionProbability> regions;
  TextFile file(name);
  for (std::string_view line; file.next(line);) {
    RegionProbability region;
    // Passing the end of the last accepted region enforces ascending, non-overlapping order over
    // the whole file.
    if (const char* problem = parseRegionLine(line, regions.empty() ? -1 : regions.back().end, &region))
      throw Refusal::atLine(name, file.lineNumber(), problem);
    // parseRegionLine takes the first column unchecked, so this is where a region of another
    // chromosome is caught.
    if (chromosome != nullptr && region.chromosome != *chromosome)
      throw Refusal::atLine(name, file.lineNumber(),
                            "chromosome " + shown(region.chromosome) + " is not the track's chromosome " + shown(*chromosome));
    regions.push_back(region);
  }
  return regions;
}

}  // namespace tessel
