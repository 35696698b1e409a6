// Batch files of tesselregions.
#include "regionsbatch.hpp"

#include "chromosomes.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

#include <string_view>
#include <unordered_set>

namespace tessel {

// Takes the file a line at a time and throws at the first bad one, so a caller gets tracks for the
// whole file, in file order, or none at all. A file with nothing but comments gives an empty list.
std::vector<BatchTrack> readRegionsBatch(const std::string& name) {
  std::vector<BatchTrack> tracks;
  std::unordered_set<std::string> seen;
  TextFile file(name);
  for (std::string_view text; file.next(text);) {
    text = withoutCarriageReturn(text);
    if (text.empty() || text.front() == '#') continue;
    std::string_view fields[3];
    Fields split(text, Fields::Separator::Tabs);
    size_t count = 0;
    // Counting stops at 4, enough to tell that a line has too many fields; the fourth is not
    // stored, as the array holds three.
    for (std::string_view field; count < 4 && split.next(field); ++count)
      if (count < 3) fields[count] = field;
    if (count != 2 && count != 3)
      throw Refusal::atLine(name, file.lineNumber(), "expected CHROM, RESULT and an optional REGIONS, tab-separated");
    if (const char* problem = chromosomeNameProblem(fields[0]))
      throw Refusal::atLine(name, file.lineNumber(), "chromosome name '" + shown(fields[0]) + "' " + problem);
    if (fields[1].empty()) throw Refusal::atLine(name, file.lineNumber(), "the result file name is empty");
    if (!seen.emplace(fields[0]).second)
      throw Refusal::atLine(name, file.lineNumber(), "chromosome " + shown(fields[0]) + " is given twice");
    BatchTrack track{std::string(fields[0]), std::string(fields[1]), std::nullopt};
    // The count tells a missing third column, which leaves regionFile unset, from one that is
    // present but empty, which is refused.
    if (count == 3) {
      if (fields[2].empty()) throw Refusal::atLine(name, file.lineNumber(), "the region file name is empty");
      track.regionFile = std::string(fields[2]);
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

}  // namespace tessel
