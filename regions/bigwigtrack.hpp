// The foreground probability of many chromosomes as one bigWig file, written with libBigWig.
#pragma once

#include "chromosomesizes.hpp"
#include "regionscommandline.hpp"
#include "resultrecords.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

// One chromosome of the bigWig: its length and the records of its result file.
struct ChromosomeTrack {
  std::string chromosome;
  uint32_t length = 0;
  std::vector<ResultRecord> records;
};

// Reads every result file and puts the chromosomes in the sizes file's order; throws
// the Refusal of a chromosome the sizes file lacks, a result file that cannot be read
// or is malformed, or a bin that starts beyond its chromosome.
std::vector<ChromosomeTrack> readChromosomeTracks(const std::vector<ChromosomeResult>& results,
                                                  const std::vector<ChromosomeSize>& sizes,
                                                  const std::string& sizesFile, int32_t binSize);

// Writes one interval per listed bin, its end clipped to the chromosome's length, with
// the probability as value and the usual ten zoom levels. The file appears under its
// name only when it is complete; throws a Refusal (and leaves no file) when it cannot
// be written.
void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize);

}  // namespace tessel
