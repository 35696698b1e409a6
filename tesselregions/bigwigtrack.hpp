// The foreground probability of many chromosomes as one bigWig file, written with libBigWig.
#pragma once

#include "chromosomesizes.hpp"
#include "regionscommandline.hpp"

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
// order; throws the Refusal of an argument that no chromosome or more than
// one fits, and of a chromosome given twice.
std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<std::string>& arguments,
                                              const std::vector<ChromosomeSize>& sizes,
                                              const std::string& sizesFile);

// Writes one interval per listed bin of each chromosome's result file, read one
// chromosome at a time: the end clipped to the chromosome's length, the probability
// as value, the usual ten zoom levels. The file appears under its name only when it
// is complete; a result file that cannot be read or is malformed, a bin that starts
// beyond its chromosome, or a failed write throws a Refusal and leaves no file.
void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize);

}  // namespace tessel
