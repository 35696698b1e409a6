// Where a track of RESULT alone lies: the chromosome and the bin size, taken
// from the region file that the same run wrote beside its result file.
#pragma once

#include "regionfile.hpp"
#include "resultfile.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

struct TrackPlace {
  std::string chromosome;
  int32_t binSize = 0;
};

// The chromosome of the region file's first column (every line the same) and
// the bin size at which the two files agree: every region's start and end on
// its grid, and each listed bin inside a region exactly when its state is 1.
// A region whose bins are not all listed (a sampled path's state-1 bin whose
// probability the result file leaves out) holds several runs or none, so
// where several bin sizes agree, the one at which most regions are exactly a
// run is taken. Throws a refusal naming the file (and line) where no bin size,
// or more than one, fits, or where the file holds no region.
TrackPlace trackPlaceOf(const std::vector<ResultRecord>& records, const std::string& resultFile,
                        const std::vector<RegionProbability>& regions, const std::string& regionFile);

// The region file and result file of one run, at its bin size: every
// region's start and end on the bin grid, and each listed bin inside a region
// exactly when its state is 1. Throws a refusal naming both files and the
// first region or bin that is not.
void requireOneRun(const std::vector<ResultRecord>& records, const std::string& resultFile,
                   const std::vector<RegionProbability>& regions, const std::string& regionFile, int32_t binSize);

}  // namespace tessel
