// Region file reader: nine tab-separated fields a line, regions in order.
#include "regionprobabilities.hpp"

#include "console.hpp"
#include "fields.hpp"
#include "input.hpp"
#include "lines.hpp"
#include "refusal.hpp"

#include <charconv>
#include <cmath>

namespace tessel {

namespace {

// Reads regions line by line, checks each against the end of the one before, and turns a
// probability into a capped logarithmic score. readRegionProbabilities drives parseRegionLine,
// which returns a fixed message instead of throwing; the reader adds file name and line number to
// it. One bad line refuses the whole file, so no partial list is returned.
constexpr int RegionFields = 9;

// P as the region file writes it: a number from 0 to 1, or one below the
// smallest double written from its logarithm (1.5e-400), which is 0 here.
bool probabilityField(std::string_view field, double* value) {
  if (wholeNumber(field, value)) return true;
  // A minus sign is refused here because from_chars accepts it, and -1e-400 would otherwise pass
  // as 0.
  if (field.empty() || field.front() == '+' || field.front() == '-') return false;
  auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), *value, std::chars_format::general);
  if (error != std::errc::result_out_of_range || end != field.data() + field.size()) return false;
  // from_chars gives the same error for too large and too small, so the negative exponent decides:
  // 1.5e-400 becomes 0, while 1e400 is refused.
  if (field.find("e-") == std::string_view::npos && field.find("E-") == std::string_view::npos) return false;
  *value = 0;
  return true;
}

}  // namespace

const char* parseRegionLine(std::string_view line, int64_t previousEnd, RegionProbability* region) {
  std::string_view fields[RegionFields];
  for (int i = 0; i < RegionFields - 1; ++i) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return "not nine tab-separated fields";
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  // The loop cut off eight fields, so a tab in the rest means a tenth field.
  if (line.find('\t') != std::string_view::npos) return "not nine tab-separated fields";
  fields[RegionFields - 1] = line;
  int64_t start, end;
  if (!wholeInteger(fields[1], &start) || !wholeInteger(fields[2], &end)) return "start or end is not an integer";
  if (start < 0 || end <= start) return "the region is empty or negative";
  // Regions may touch: after one ending at 200, a start of 200 passes and 199 is refused.
  if (start < previousEnd) return "the region does not follow the region before";
  double probability;
  if (!probabilityField(fields[6], &probability)) return "P is not a number";
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(probability >= 0.0 && probability <= 1.0)) return "P is not from 0 to 1";
  *region = RegionProbability{start, end, probability};
  return nullptr;
}

std::vector<RegionProbability> readRegionProbabilities(const std::string& name) {
  const std::string cannotRead = "Error opening region file " + shown(name);
  InputFile file;
  if (!file.open(name)) throw Refusal(cannotRead);
  std::vector<RegionProbability> regions;
  int64_t lineNumber = 0;
  const char* problem = nullptr;
  const auto readChunk = [&file](char* buffer, size_t size) { return file.read(buffer, size); };
  const LinesEnd end = forEachLineOf(readChunk, [&](std::string_view line) {
    ++lineNumber;
    RegionProbability region;
    // The first region has none before it; -1 lets its start be 0.
    problem = parseRegionLine(line, regions.empty() ? -1 : regions.back().end, &region);
    if (problem != nullptr) return false;
    regions.push_back(region);
    return true;
  });
  if (end == LinesEnd::ReadError) throw file.failure(name, cannotRead);
  if (problem != nullptr)
    throw Refusal("Malformed line " + formatNumber(lineNumber) + " of region file " + shown(name) + ": " + problem);
  return regions;
}

// Gives -log10(1 - P): 0.9 gives about 1 and 0.99 about 2. P = 1 leaves an error of 0, whose
// logarithm is infinite, so it takes the cap directly.
double posteriorError(double probability) {
  const double error = 1 - probability;
  if (error == 0) return PosteriorErrorCap;
  // Subtracting from 0.0 gives plain 0 for P = 0, where negating the logarithm would give -0.
  const double value = 0.0 - std::log10(error);
  return value > PosteriorErrorCap ? PosteriorErrorCap : value;
}

}  // namespace tessel
