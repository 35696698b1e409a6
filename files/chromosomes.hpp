// The one chromosome list of every tool: names and lengths from a sizes file
// or an alignment header, under one name rule and one length rule, narrowed
// to the chromosomes chosen, each with its bins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessel {

// What is wrong with a chromosome name, or nullptr. A name becomes a field of
// browser tracks (split at white space) and a file name of tesselbin's folder
// and of the workflow: it is not empty, holds no white space, control
// character or '/', and is not "." or "..".
const char* chromosomeNameProblem(std::string_view name);
inline bool isChromosomeName(std::string_view name) { return chromosomeNameProblem(name) == nullptr; }

// The length of a chromosome in positions: a whole number from 1 to this.
inline constexpr int64_t LongestChromosome = int64_t(1) << 62;

struct Chromosome {
  std::string name;
  int64_t length = 0;  // in positions
  int32_t bins = 0;    // ceil(length / bin size): every bin that holds a part of it
};

class ChromosomeList {
 public:
  // source names the file the names and lengths come from, for messages;
  // refuses a name listed twice.
  ChromosomeList(std::vector<std::pair<std::string, int64_t>> lengths, std::string source);

  const std::string& source() const { return source_; }
  const std::vector<Chromosome>& all() const { return all_; }
  // The index of the named chromosome, or -1.
  int32_t find(std::string_view name) const;

  // Keeps only the named ones (refused when one is not listed), in list
  // order, checks each one kept against the name rule, and gives each its bin
  // count for the bin size (refused beyond 2^31 - 1). A chromosome of length
  // 0, which an alignment header may list, is left out (refused when named).
  void choose(const std::optional<std::vector<std::string>>& names, int32_t binSize);
  // Whether the chromosome of this index is chosen.
  bool chosen(int32_t index) const { return chosen_[static_cast<size_t>(index)]; }
  // Whether it was left out for its length of 0.
  bool leftOut(int32_t index) const { return all_[static_cast<size_t>(index)].length == 0; }
  // The chosen chromosomes, in list order.
  std::vector<int32_t> chosenIndices() const;

 private:
  std::string source_;
  std::vector<Chromosome> all_;
  std::vector<bool> chosen_;
  std::unordered_map<std::string_view, int32_t> index_;  // views of the names in all_
};

// Reads a sizes file (chrom and length per line, as .chrom.sizes or .fai;
// blank and '#' lines skipped, extra columns ignored, CRLF lines too; plain or
// gzip). Refuses, naming the file and line, a line without a name and a
// length, a length off the length rule, and a name listed twice.
ChromosomeList readSizesFile(const std::string& name);
// The chosen chromosomes as a sizes file lists them: name and length a line.
std::string sizesText(const ChromosomeList& chromosomes);

}  // namespace tessel
