// tesselregions: turns result files into BED, broadPeak, bedGraph or bigWig tracks.
#include "bigwigtrack.hpp"
#include "browsertracks.hpp"
#include "chromosomes.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultfile.hpp"
#include "trackplace.hpp"
#include "wholefile.hpp"

#include <cstdio>

using namespace tessel;

namespace {

// Many chromosomes' result files to one bigWig file.
void writeBigWigRun(const RegionsCommandLine& line) {
  const ChromosomeList sizes = readSizesFile(line.sizesFile);
  const std::vector<ChromosomeTrack> tracks = chromosomeTracks(line.chromosomeResults, sizes);
  writeBigWig(*line.bigWigFile, tracks, line.binSize);
}

std::string trackText(const RegionsCommandLine& line, const std::vector<ResultRecord>& records) {
  if (line.format == TrackFormat::BedGraph) return bedGraphText(records, line.chromosome, line.binSize, line.trackName);
  const std::vector<RegionProbability> regions =
      line.regionFile ? readRegionProbabilities(*line.regionFile) : std::vector<RegionProbability>{};
  TrackPlace place{line.chromosome, line.binSize};
  if (line.placeFromRegionFile) place = trackPlaceOf(records, line.resultFile, regions, *line.regionFile);
  if (line.format == TrackFormat::BroadPeak)
    return broadPeakText(records, place.chromosome, place.binSize, line.trackName, regions);
  return bedText(records, place.chromosome, place.binSize, line.trackName, regions);
}

// The track, written only once every input has been read, so that a refusal
// never follows output.
void writeTrack(const RegionsCommandLine& line, const std::string& text) {
  if (line.outputFile) {
    WholeFile file(*line.outputFile);
    file.write(text);
    file.commit();
    return;
  }
  writeData(text);
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  const std::optional<RegionsCommandLine> given = readRegionsCommandLine(argc, argv);
  if (!given) return 0;
  const RegionsCommandLine& line = *given;
  if (line.bigWigFile) return writeBigWigRun(line), 0;
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  writeTrack(line, trackText(line, records));
  return 0;
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselregions");
}
