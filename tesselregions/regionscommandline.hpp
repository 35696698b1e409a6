// The command line of tesselregions: one result file to BED, bedGraph or
// broadPeak, on standard output or into a file written whole, or the result
// files of many chromosomes to one bigWig file.
#pragma once

#include "batchfile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

inline constexpr const char* RegionsUsageText =
    "usage: tesselregions RESULT CHROM BINSIZE [--bedgraph | [--broadpeak] [--probabilities REGIONS]] [--trackline NAME] [-o FILE]\n"
    "       tesselregions RESULT --probabilities REGIONS [--broadpeak] [--trackline NAME] [-o FILE]\n"
    "       tesselregions --batch FILE BINSIZE [--bedgraph | --broadpeak] [--trackline NAME] [-o FILE]\n"
    "       tesselregions --bigwig OUT.bw --sizes CHROM.SIZES --bin-size N CHROM=RESULT [CHROM=RESULT ...]\n"
    "       tesselregions --bigwig OUT.bw --sizes CHROM.SIZES --bin-size N --batch FILE\n"
    "\tRESULT: a result file of tessel or tesselminus,\n"
    "\tCHROM: the chromosome name written on every line,\n"
    "\tBINSIZE: the bin size in positions (both taken from REGIONS when left out),\n"
    "\t--bedgraph: one bedGraph line per listed bin instead of BED foreground regions,\n"
    "\t--broadpeak: broadPeak foreground regions, with the mean bin value as signal value,\n"
    "\t--probabilities REGIONS: the region file of tessel --regions: each region's -log10(1 - P) as the broadPeak's\n"
    "\t\tpValue, -log10 of its Bayesian false discovery rate as qValue, min(1000, round(10 pValue)) as score,\n"
    "\t--trackline NAME: a track line named NAME first,\n"
    "\t-o, --output FILE: the track into FILE, written whole or not at all, instead of standard output,\n"
    "\t--batch FILE: the tracks of many chromosomes, one after another in FILE's order: each line CHROM, RESULT\n"
    "\t\tand, to rank the BED or broadPeak regions, REGIONS, tab-separated; with --bigwig its CHROM=RESULT pairs,\n"
    "\t--bigwig OUT.bw: the probability of every listed bin of the chromosomes, as one bigWig,\n"
    "\t--sizes CHROM.SIZES: the chromosomes' names and lengths, in the bigWig's order,\n"
    "\t--bin-size N: the bin size of every RESULT,\n"
    "\t--help, --version; --: the end of the options.\n";

enum class TrackFormat { Bed, BedGraph, BroadPeak };

// One CHROM=RESULT argument of a bigWig run, once split.
struct ChromosomeResult {
  std::string chromosome;
  std::string resultFile;
};

struct RegionsCommandLine {
  // One result file (or a batch file's) to standard output or to outputFile.
  std::string resultFile;
  std::string chromosome;
  int32_t binSize = 0;
  bool placeFromRegionFile = false;  // RESULT alone: chromosome and binSize from the region file
  TrackFormat format = TrackFormat::Bed;
  std::optional<std::string> trackName;
  std::optional<std::string> regionFile;  // --probabilities: the P of each region
  std::optional<std::string> outputFile;
  // --batch: the chromosomes, result and region files from this file.
  std::optional<std::string> batchFile;
  // Many result files to one bigWig file (set when --bigwig is given; binSize too).
  std::optional<std::string> bigWigFile;
  std::string sizesFile;
  std::vector<std::string> chromosomeResults;  // CHROM=RESULT, split once the sizes file is read
};

// Reads the arguments; nothing when --help or --version was answered. Throws
// the usage error of a command line that cannot be used.
std::optional<RegionsCommandLine> readRegionsCommandLine(int argc, char** argv);

// Refuses an output (-o FILE, --bigwig OUT.bw) that is a file the run reads:
// the result and region file of the command line, the batch file, the sizes
// file, or a chromosome's result or region file (runs: the batch file's
// lines, or the chromosomes of the CHROM=RESULT arguments), before any is read.
void requireOutputOfItsOwn(const RegionsCommandLine& line, const std::vector<ChromosomeRun>& runs);

}  // namespace tessel
