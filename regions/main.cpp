// tesselregions: turns result files into BED, broadPeak, bedGraph or bigWig tracks.
#include "bigwigtrack.hpp"
#include "browsertracks.hpp"
#include "chromosomesizes.hpp"
#include "console.hpp"
#include "regionscommandline.hpp"
#include "resultrecords.hpp"

#include <cstdio>

namespace {

// Many chromosomes' result files to one bigWig file.
int writeBigWigRun(const RegionsCommandLine& line) {
  const std::vector<ChromosomeSize> sizes = readChromosomeSizes(line.sizesFile);
  const std::vector<ChromosomeTrack> tracks =
      readChromosomeTracks(line.chromosomeResults, sizes, line.sizesFile, line.binSize);
  if (!writeBigWig(*line.bigWigFile, tracks, line.binSize))
    fail("Unable to write bigWig file " + *line.bigWigFile, ExitRefused);
  return 0;
}

std::string trackText(const RegionsCommandLine& line, const std::vector<ResultRecord>& records) {
  switch (line.format) {
    case TrackFormat::BedGraph: return bedGraphText(records, line.chromosome, line.binSize, line.trackName);
    case TrackFormat::BroadPeak: return broadPeakText(records, line.chromosome, line.binSize, line.trackName);
    case TrackFormat::Bed: break;
  }
  return bedText(records, line.chromosome, line.binSize, line.trackName);
}

}  // namespace

int main(int argc, char** argv) {
  const RegionsCommandLine line = readRegionsCommandLine(argc, argv);
  if (line.bigWigFile) return writeBigWigRun(line);
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  const std::string text = trackText(line, records);
  // Written only once the whole file has been read, so a refusal never follows output.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("tesselregions: unable to write standard output\n", stderr);
    return ExitRefused;
  }
  return 0;
}
