// The region file of tessel --regions, read for its P column: the probability
// that every bin of a region is foreground, which the broadPeak carries as a
// posterior error in its pValue column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Where 1 - P is 0 (P exactly 1) the pValue column holds this.
inline constexpr double PosteriorErrorCap = 300.0;

struct RegionProbability {
  int64_t start = 0;  // in positions, as the region file writes them
  int64_t end = 0;
  double probability = 0.0;
};

// What is wrong with a line, or nullptr when it is a region (then written to
// *region). previousEnd is the end of the region before, -1 for the first line.
const char* parseRegionLine(std::string_view line, int64_t previousEnd, RegionProbability* region);

// Reads every line of the named region file; throws the Refusal of a file that
// cannot be opened or read, naming its first malformed line.
std::vector<RegionProbability> readRegionProbabilities(const std::string& name);

// -log10(1 - P), at most PosteriorErrorCap.
double posteriorError(double probability);

}  // namespace tessel
