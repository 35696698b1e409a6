// tesselregions: turns result files into BED, broadPeak, bedGraph or bigWig tracks.
#include "bigwigtrack.hpp"
#include "browsertracks.hpp"
#include "chromosomesizes.hpp"
#include "commandline.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultrecords.hpp"

#include <cstdio>

using namespace tessel;

namespace {

// Many chromosomes' result files to one bigWig file.
void writeBigWigRun(const RegionsCommandLine& line) {
  const std::vector<ChromosomeSize> sizes = readChromosomeSizes(line.sizesFile);
  const std::vector<ChromosomeTrack> tracks = chromosomeTracks(line.chromosomeResults, sizes, line.sizesFile);
  writeBigWig(*line.bigWigFile, tracks, line.binSize);
}

std::string trackText(const RegionsCommandLine& line, const std::vector<ResultRecord>& records) {
  switch (line.format) {
    case TrackFormat::BedGraph: return bedGraphText(records, line.chromosome, line.binSize, line.trackName);
    case TrackFormat::BroadPeak:
      return broadPeakText(records, line.chromosome, line.binSize, line.trackName,
                           line.regionFile ? readRegionProbabilities(*line.regionFile)
                                           : std::vector<RegionProbability>{});
    case TrackFormat::Bed: break;
  }
  return bedText(records, line.chromosome, line.binSize, line.trackName);
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  if (const auto answer = helpOrVersion(argc, argv, "tesselregions", RegionsUsageText)) return sayText(*answer), 0;
  const RegionsCommandLine line = readRegionsCommandLine(argc, argv);
  if (line.bigWigFile) return writeBigWigRun(line), 0;
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  const std::string text = trackText(line, records);
  // Written only once the whole file has been read, so a refusal never follows output.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Refusal("tesselregions: unable to write standard output");
  return 0;
} catch (const Refusal& refusal) {
  return refusal.report(Channel::StandardError);
}
