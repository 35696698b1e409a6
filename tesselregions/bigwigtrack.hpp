// The foreground probability of many chromosomes as one bigWig file (files/bigwigfile).
#pragma once

#include "batchfile.hpp"
#include "chromosomes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

// One chromosome of the bigWig: its name and length from the sizes file, its result file.
struct ChromosomeTrack {
  std::string chromosome;
  uint32_t length = 0;
  std::string resultFile;
};

// The CHROM=RESULT arguments split where CHROM is a chromosome of the sizes
// file (chromosome and file names may both hold '='), in the sizes file's
// order; throws the refusal of an argument that no chromosome or more than
// one fits, of a chromosome given twice, and of one longer than bigWig's
// 32-bit positions.
std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<std::string>& arguments, const ChromosomeList& sizes);
// The same from the lines of a batch file (its region files unused).
std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<ChromosomeRun>& batch, const ChromosomeList& sizes);

// Writes one interval per listed bin of each chromosome's result file, each
// file read as a stream (the file's memory grows with its sections' places
// and its zoom windows, a small share of the bins): the end clipped to the
// chromosome's length, the probability as value, zoom levels of windows of
// 64 to 32768 bins. The file is written whole or not at all:
// a result file that cannot be read or is malformed, a bin that starts
// beyond its chromosome, or a failed write throws a refusal and leaves the
// earlier file as it was.
void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize);

}  // namespace tessel
