// The output folder of tesselbin, the one home of its file names: tesselbin
// writes them, the other tools read them.
//   DIR/<chrom>.txt          one observation file a chromosome (the treatment's counts
//                            with --control-counts)
//   DIR/<chrom>.control.txt  the control's counts (--control-counts)
//   DIR/chrom.sizes          the chromosomes binned
//   DIR/summary.tsv          what, of what, value; its row bin_size gives the bin size
//   DIR/excluded.bed         the bins that --exclude drops
#pragma once

#include "chromosomes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessel {

inline constexpr const char* SummaryFileName = "summary.tsv";
inline constexpr const char* SizesFileName = "chrom.sizes";
inline constexpr const char* ExcludedFileName = "excluded.bed";

// The names of a chromosome's files within the folder.
std::string observationFileName(std::string_view chromosome);
std::string controlCountsFileName(std::string_view chromosome);

// With the control's counts beside the treatment's, two chosen chromosomes
// whose files would be one, the control's counts of X and the counts of
// X.control (X.control.txt): the first such pair, X then X.control.
std::optional<std::pair<std::string, std::string>> chromosomesOfOneFile(const ChromosomeList& chromosomes);

// The chromosome an observation file holds, by its name: the name without its
// folder and without ".txt" (a file named ".txt" alone keeps it).
std::string chromosomeNameOf(const std::string& observationFile);

struct BinFolder {
  std::string folder;
  int32_t binSize = 0;
  ChromosomeList chromosomes;  // chosen, each with its bins for the bin size

  // The folder's file of this name.
  std::string file(std::string_view name) const { return folder + "/" + std::string(name); }
  std::string observationFile(const Chromosome& chromosome) const { return file(observationFileName(chromosome.name)); }
};

// What the file of this name in the folder is to its readers ("counts of
// chr1", "control's counts of chr1", "folder's chromosome sizes"), or nothing
// for a name that is none of the folder's files.
std::optional<std::string> folderFileRole(const BinFolder& folder, std::string_view name);

// DIR/<chrom>.control.txt of the folder.
inline std::string controlCountsFile(const BinFolder& folder, const Chromosome& chromosome) {
  return folder.file(controlCountsFileName(chromosome.name));
}

// Whether the name is a folder that tesselbin wrote (it holds summary.tsv).
bool isBinFolder(const std::string& name);

// Reads the folder's chromosome list and bin size; refuses, naming the file,
// a folder without them or a summary without a bin size.
BinFolder readBinFolder(const std::string& folder);

// The reads the folder's summary says were kept of its treatment or of its
// control (of: "treatment" or "control"), or nothing where it has no such row.
std::optional<int64_t> keptReadsOf(const BinFolder& folder, std::string_view of);

}  // namespace tessel
