// Region file reader: nine tab-separated fields a line, regions in order.
#include "regionprobabilities.hpp"

#include "checkedlines.hpp"
#include "fields.hpp"

#include <charconv>
#include <cmath>

namespace tessel {

namespace {

constexpr int RegionFields = 9;

// P as the region file writes it: a number from 0 to 1, or one below the
// smallest double written from its logarithm (1.5e-400), which is 0 here.
bool probabilityField(std::string_view field, double* value) {
  if (wholeNumber(field, value)) return true;
  if (field.empty() || field.front() == '+' || field.front() == '-') return false;
  auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), *value, std::chars_format::general);
  if (error != std::errc::result_out_of_range || end != field.data() + field.size()) return false;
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
  if (line.find('\t') != std::string_view::npos) return "not nine tab-separated fields";
  fields[RegionFields - 1] = line;
  int64_t start, end;
  if (!wholeInteger(fields[1], &start) || !wholeInteger(fields[2], &end)) return "start or end is not an integer";
  if (start < 0 || end <= start) return "the region is empty or negative";
  if (start < previousEnd) return "the region does not follow the region before";
  double probability;
  if (!probabilityField(fields[6], &probability)) return "P is not a number";
  if (!(probability >= 0.0 && probability <= 1.0)) return "P is not from 0 to 1";
  *region = RegionProbability{start, end, probability};
  return nullptr;
}

std::vector<RegionProbability> readRegionProbabilities(const std::string& name) {
  std::vector<RegionProbability> regions;
  readCheckedLines(name, "region", [&regions](std::string_view line) {
    RegionProbability region;
    const char* problem = parseRegionLine(line, regions.empty() ? -1 : regions.back().end, &region);
    if (problem == nullptr) regions.push_back(region);
    return problem;
  });
  return regions;
}

double posteriorError(double probability) {
  const double error = 1 - probability;
  if (error == 0) return PosteriorErrorCap;
  const double value = 0.0 - std::log10(error);
  return value > PosteriorErrorCap ? PosteriorErrorCap : value;
}

}  // namespace tessel
