// The batch file of tesselregions: the tracks of many chromosomes in one
// process, for genomes of many small scaffolds, where a process a
// chromosome, or their CHROM=RESULT pairs on one command line, would not do.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel {

// One line: a chromosome, its result file and, where given, its region file.
struct BatchTrack {
  std::string chromosome;
  std::string resultFile;
  std::optional<std::string> regionFile;
};

// The lines of a batch file: tab-separated chromosome, result file and an
// optional region file; blank lines and lines beginning with '#' skipped.
// Throws the refusal of a file that cannot be read, of a line of another
// shape or with a chromosome name off the rules, and of a chromosome given
// twice.
std::vector<BatchTrack> readRegionsBatch(const std::string& name);

}  // namespace tessel
