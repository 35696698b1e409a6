// The command line of tesselregions: RESULT CHROM BINSIZE [--bedgraph] [--trackline NAME].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

inline constexpr const char* RegionsUsageText =
    "usage: tesselregions RESULT CHROM BINSIZE [--bedgraph] [--trackline NAME]\n"
    "\tRESULT: a result file of tessel or tesselminus,\n"
    "\tCHROM: the chromosome name written on every line,\n"
    "\tBINSIZE: the bin size in positions,\n"
    "\t--bedgraph: one bedGraph line per listed bin instead of BED foreground regions,\n"
    "\t--trackline NAME: a track line named NAME first.\n";

struct RegionsCommandLine {
  std::string resultFile;
  std::string chromosome;
  int32_t binSize = 0;
  bool bedGraph = false;
  std::optional<std::string> trackName;
};

// Reads the arguments; throws the usage text or the refusal of an argument as a
// Refusal when there is nothing to convert.
RegionsCommandLine readRegionsCommandLine(int argc, char** argv);

}  // namespace tessel
