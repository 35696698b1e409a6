// The chromosome and bin size of a run, read back from its region file and result file.
#include "trackplace.hpp"

#include "browsertracks.hpp"
#include "chromosomes.hpp"
#include "console.hpp"
#include "refusal.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace tessel {

namespace {

const char* const ExplicitForm = " (give RESULT CHROM BINSIZE)";

// The bin sizes that put every region on their grid: the divisors of the gcd
// of all starts and ends, up to the shortest region's length.
std::vector<int64_t> gridSizes(const std::vector<RegionProbability>& regions) {
  int64_t common = 0, shortest = std::numeric_limits<int32_t>::max();
  for (const RegionProbability& region : regions) {
    common = std::gcd(std::gcd(common, region.start), region.end);
    shortest = std::min(shortest, region.end - region.start);
  }
  std::vector<int64_t> sizes;
  for (int64_t divisor = 1; divisor <= shortest && divisor <= common / divisor; ++divisor) {
    if (common % divisor != 0) continue;
    sizes.push_back(divisor);
    if (common / divisor <= shortest && common / divisor != divisor) sizes.push_back(common / divisor);
  }
  return sizes;
}

// The first listed bin that disagrees with the regions at this bin size: one
// inside a region and not in state 1, or outside every region and in state 1;
// nullptr where none does.
const ResultRecord* firstDisagreeingBin(int64_t binSize, const std::vector<ResultRecord>& records,
                                        const std::vector<RegionProbability>& regions) {
  size_t next = 0;  // the first region that ends after the bin; both in position order
  for (const ResultRecord& record : records) {
    const int64_t position = int64_t{record.bin} * binSize;
    while (next < regions.size() && regions[next].end <= position) ++next;
    const bool inside = next < regions.size() && regions[next].start <= position;
    if (inside != (record.state == 1)) return &record;
  }
  return nullptr;
}

// At this bin size: -1 where a listed bin disagrees with the regions; else how
// many regions are exactly one run of the result file.
int64_t exactRegionsAt(int64_t binSize, const std::vector<ResultRecord>& records,
                       const std::vector<RegionProbability>& regions) {
  if (firstDisagreeingBin(binSize, records, regions) != nullptr) return -1;
  size_t next = 0;
  int64_t exact = 0;
  for (const ForegroundRun& run : foregroundRuns(records)) {
    while (regions[next].end <= run.firstBin * binSize) ++next;  // the run lies inside a region
    exact += regions[next].start == run.firstBin * binSize && regions[next].end == (run.lastBin + 1) * binSize;
  }
  return exact;
}

}  // namespace

void requireOneRun(const std::vector<ResultRecord>& records, const std::string& resultFile,
                   const std::vector<RegionProbability>& regions, const std::string& regionFile, int32_t binSize) {
  const std::string files = shown(regionFile) + " and " + shown(resultFile) + " are not of one run at bin size " +
                            formatNumber(int64_t{binSize}) + ": ";
  for (const RegionProbability& region : regions)
    if (region.start % binSize != 0 || region.end % binSize != 0)
      throw Refusal(files + "region " + formatNumber(region.start) + "-" + formatNumber(region.end) +
                    " is not on its grid");
  if (const ResultRecord* bin = firstDisagreeingBin(binSize, records, regions))
    throw Refusal(files + "bin " + formatNumber(int64_t{bin->bin}) + (bin->state == 1 ? ", in state 1, lies in no region"
                                                                                     : ", in state 0, lies in a region"));
}

TrackPlace trackPlaceOf(const std::vector<ResultRecord>& records, const std::string& resultFile,
                        const std::vector<RegionProbability>& regions, const std::string& regionFile) {
  if (regions.empty())
    throw Refusal(shown(regionFile) + ": no regions to take the chromosome and bin size from" + ExplicitForm);
  TrackPlace place{regions.front().chromosome, 0};
  if (const char* problem = chromosomeNameProblem(place.chromosome))
    throw Refusal::atLine(regionFile, 1, "chromosome name '" + shown(place.chromosome) + "' " + problem);
  for (size_t k = 1; k < regions.size(); ++k)  // one region a line
    if (regions[k].chromosome != place.chromosome)
      throw Refusal::atLine(regionFile, static_cast<int64_t>(k) + 1,
                            "chromosome " + shown(regions[k].chromosome) + " is not " + shown(place.chromosome) +
                                " of line 1" + ExplicitForm);
  int64_t best = -1;
  std::vector<int64_t> fitting;  // the sizes at which most regions are exactly a run
  for (const int64_t size : gridSizes(regions)) {
    const int64_t exact = exactRegionsAt(size, records, regions);
    if (exact < 0 || exact < best) continue;
    if (exact > best) fitting.clear();
    best = exact;
    fitting.push_back(size);
  }
  const std::string files = shown(regionFile) + " and " + shown(resultFile);
  if (fitting.empty())
    throw Refusal(files + " agree at no bin size: not the region file and result file of one run" + ExplicitForm);
  if (fitting.size() > 1) {
    std::sort(fitting.begin(), fitting.end());
    throw Refusal(files + " agree at bin sizes " + formatNumber(fitting[0]) + " and " + formatNumber(fitting[1]) +
                  " alike" + ExplicitForm);
  }
  place.binSize = static_cast<int32_t>(fitting.front());
  return place;
}

}  // namespace tessel
