// The command line of tesselregions: RESULT CHROM BINSIZE [--bedgraph] [--trackline NAME].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// Reads the arguments; prints the usage text, the version or the refusal and ends
// the process when there is nothing to convert.
RegionsCommandLine readRegionsCommandLine(int argc, char** argv);
