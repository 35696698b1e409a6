// tesselregions: turns result files into BED, broadPeak, bedGraph or bigWig tracks.
#include "batchfile.hpp"
#include "bigwigtrack.hpp"
#include "browsertracks.hpp"
#include "chromosomes.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultfile.hpp"
#include "trackplace.hpp"
#include "unfinished.hpp"
#include "wholefile.hpp"

#include <cstdio>

using namespace tessel;

namespace {

// Many chromosomes' result files to one bigWig file.
void writeBigWigRun(const RegionsCommandLine& line) {
  const ChromosomeList sizes = readSizesFile(line.sizesFile);
  // Stays empty in the CHROM=RESULT form. There the pairs can be split only against the sizes
  // file, so the runs are filled in from the finished tracks below.
  std::vector<ChromosomeRun> runs = line.batchFile ? readChromosomeRuns(*line.batchFile) : std::vector<ChromosomeRun>{};
  const std::vector<ChromosomeTrack> tracks =
      line.batchFile ? chromosomeTracks(runs, sizes) : chromosomeTracks(line.chromosomeResults, sizes);
  // The output check below compares file names from runs, so the split pairs are copied there,
  // without a region file, since a pair names none.
  if (!line.batchFile)
    for (const ChromosomeTrack& track : tracks) runs.push_back({track.chromosome, track.resultFile, std::nullopt});
  // Has to come before writeBigWig: an output that is also an input is refused while that input is
  // still intact.
  requireOutputOfItsOwn(line, runs);
  writeBigWig(*line.bigWigFile, tracks, line.binSize);
}

std::string formatted(TrackFormat format, const std::vector<ResultRecord>& records, const TrackPlace& place,
                      const std::optional<std::string>& trackName,
                      const std::optional<std::vector<RegionProbability>>& regions) {
  if (format == TrackFormat::BedGraph) return bedGraphText(records, place.chromosome, place.binSize, trackName);
  if (format == TrackFormat::BroadPeak) return broadPeakText(records, place.chromosome, place.binSize, trackName, regions);
  return bedText(records, place.chromosome, place.binSize, trackName, regions);
}

// The regions that rank a BED or broadPeak: those of the run's region file,
// checked against its result file; none for a bedGraph or without one.
std::optional<std::vector<RegionProbability>> rankingRegions(TrackFormat format, const std::optional<std::string>& regionFile,
                                                             const std::vector<ResultRecord>& records,
                                                             const std::string& resultFile, const TrackPlace& place,
                                                             std::optional<std::vector<RegionProbability>> read = std::nullopt) {
  // A batch line may name a region file even when a bedGraph is asked for. It is then neither read
  // nor checked against the result file.
  if (!regionFile || format == TrackFormat::BedGraph) return std::nullopt;
  // Regions already parsed by trackText to find the place are used as they are. Otherwise the file
  // is read here, with the chromosome that its regions should be on.
  if (!read) read = readRegionProbabilities(*regionFile, &place.chromosome);
  // Regions off the bin grid stop the run: at bin size 200 a region 300-600 is refused, as 300 %
  // 200 is 100.
  requireOneRun(records, resultFile, *read, *regionFile, place.binSize);
  return read;
}

std::string trackText(const RegionsCommandLine& line) {
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  TrackPlace place{line.chromosome, line.binSize};
  std::optional<std::vector<RegionProbability>> regions;
  // With RESULT alone, place still holds an empty chromosome and bin size 0. Both must be replaced
  // before rankingRegions, whose check takes remainders by the bin size.
  if (line.placeFromRegionFile) {
    regions = readRegionProbabilities(*line.regionFile);
    place = trackPlaceOf(records, line.resultFile, *regions, *line.regionFile);
  }
  // An empty regions here makes rankingRegions read the region file itself, if one was given.
  return formatted(line.format, records, place, line.trackName,
                   rankingRegions(line.format, line.regionFile, records, line.resultFile, place, std::move(regions)));
}

// The tracks of a batch file's chromosomes one after another, the track line
// before the first; a bedGraph leaves the region files unused.
std::string batchText(const RegionsCommandLine& line, const std::vector<ChromosomeRun>& runs) {
  std::string text;
  bool first = true;
  // Only one chromosome's records are held at a time, but the text of all of them is gathered, so
  // a refusal at a later chromosome leaves nothing written.
  for (const ChromosomeRun& track : runs) {
    const std::vector<ResultRecord> records = readResultFile(track.resultFile);
    text += formatted(line.format, records, {track.chromosome, line.binSize}, first ? line.trackName : std::nullopt,
                      rankingRegions(line.format, track.regionFile, records, track.resultFile, {track.chromosome, line.binSize}));
    first = false;
  }
  return text;
}

// The track, written only once every input has been read, so that a refusal
// never follows output.
void writeTrack(const RegionsCommandLine& line, const std::string& text) {
  if (line.outputFile) {
    WholeFile file(*line.outputFile);
    file.write(text);
    // The file counts as written only from here; an exception before this line leaves it
    // uncommitted.
    file.commit();
    return;
  }
  writeData(text);
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  removeUnfinishedOnSignals();
  const std::optional<RegionsCommandLine> given = readRegionsCommandLine(argc, argv);
  if (!given) return exitStatus("tesselregions", 0);
  const RegionsCommandLine& line = *given;
  // The comma operator finishes the bigWig before exitStatus is evaluated.
  if (line.bigWigFile) return writeBigWigRun(line), exitStatus("tesselregions", 0);
  const std::vector<ChromosomeRun> runs = line.batchFile ? readChromosomeRuns(*line.batchFile) : std::vector<ChromosomeRun>{};
  requireOutputOfItsOwn(line, runs);
  // The whole text is built as an argument, so every input is parsed before writeTrack opens the
  // output.
  writeTrack(line, line.batchFile ? batchText(line, runs) : trackText(line));
  return exitStatus("tesselregions", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselregions");
}
