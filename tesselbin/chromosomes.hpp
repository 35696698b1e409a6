// The chromosomes a run bins: names and lengths from an alignment header or a
// sizes file, narrowed to those chosen with --chromosomes, each with its bins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

struct Chromosome {
  std::string name;
  int64_t length = 0;  // in positions
  int32_t bins = 0;    // ceil(length / bin size): every bin that holds a part of it
};

class ChromosomeList {
 public:
  // source names the file the names and lengths come from, for messages.
  ChromosomeList(std::vector<std::pair<std::string, int64_t>> lengths, std::string source);

  const std::string& source() const { return source_; }
  const std::vector<Chromosome>& all() const { return all_; }
  // The index of the named chromosome, or -1.
  int32_t find(const std::string& name) const;

  // Keeps only the named ones (refused when one is not listed), in list order,
  // and gives each its bin count for the bin size (refused beyond 2^31 - 1).
  void choose(const std::optional<std::vector<std::string>>& names, int32_t binSize);
  // Whether the chromosome of this index is binned.
  bool chosen(int32_t index) const { return chosen_[static_cast<size_t>(index)]; }
  // The binned chromosomes, in list order.
  std::vector<int32_t> chosenIndices() const;

 private:
  std::string source_;
  std::vector<Chromosome> all_;
  std::vector<bool> chosen_;
  std::unordered_map<std::string, int32_t> index_;
};

// Reads a sizes file (chrom and length per line, as .chrom.sizes or .fai;
// blank and '#' lines skipped, extra columns ignored).
ChromosomeList readSizesFile(const std::string& name);

// Refuses a chromosome name that cannot be a file name of the output folder.
void checkFileName(const std::string& name, const std::string& source);

}  // namespace tessel
