// The output folder of tesselbin as the other tools read it: DIR/chrom.sizes
// (the chromosomes binned), DIR/summary.tsv (what, of what, value; its row
// bin_size gives the bin size) and one observation file DIR/<chrom>.txt a
// chromosome.
#pragma once

#include "chromosomes.hpp"

#include <cstdint>
#include <string>

namespace tessel {

inline constexpr const char* SummaryFileName = "summary.tsv";
inline constexpr const char* SizesFileName = "chrom.sizes";
inline constexpr const char* ExcludedFileName = "excluded.bed";

struct BinFolder {
  std::string folder;
  int32_t binSize = 0;
  ChromosomeList chromosomes;  // chosen, each with its bins for the bin size

  std::string observationFile(const Chromosome& chromosome) const { return folder + "/" + chromosome.name + ".txt"; }
};

// Whether the name is a folder that tesselbin wrote (it holds summary.tsv).
bool isBinFolder(const std::string& name);

// Reads the folder's chromosome list and bin size; refuses, naming the file,
// a folder without them or a summary without a bin size.
BinFolder readBinFolder(const std::string& folder);

}  // namespace tessel
