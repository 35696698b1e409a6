// Chromosome lists: the sizes file's rules, the chosen chromosomes and their bins.
#include "chromosomes.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "textfile.hpp"

#include <charconv>

namespace tessel {

// Keeps chromosomes in the order of their source and identifies each by its position there: all_
// and chosen_ are parallel, and index_ leads from a name to that position. The constructor chooses
// every chromosome but leaves its bins at 0, so choose has to run, even without names, before bin
// counts are used. readSizesFile builds such a list from text, and checkFileName refuses chosen
// names that cannot become output files.
ChromosomeList::ChromosomeList(std::vector<std::pair<std::string, int64_t>> lengths, std::string source)
    : source_(std::move(source)) {
  for (auto& [name, length] : lengths) {
    // The map copies the name before the move below takes it, and the size before the push is the
    // new entry's index.
    if (!index_.emplace(name, static_cast<int32_t>(all_.size())).second) {
      throw Refusal::about(source_, "chromosome " + shown(name) + " is listed twice");
    }
    all_.push_back({std::move(name), length, 0});
  }
  chosen_.assign(all_.size(), true);
}

int32_t ChromosomeList::find(const std::string& name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? -1 : found->second;
}

void ChromosomeList::choose(const std::optional<std::vector<std::string>>& names, int32_t binSize) {
  if (names) {
    chosen_.assign(all_.size(), false);
    for (const std::string& name : *names) {
      const int32_t index = find(name);
      if (index < 0) throw Refusal::about(source_, "chromosome " + shown(name) + " of --chromosomes is not listed");
      chosen_[static_cast<size_t>(index)] = true;
    }
  }
  for (size_t i = 0; i < all_.size(); ++i) {
    Chromosome& chromosome = all_[i];
    // Rounds up, so a partial last bin counts: with bins of 200, a length of 1000 gives 5 and 1001
    // gives 6.
    const int64_t bins = (chromosome.length + binSize - 1) / binSize;
    if (chosen_[i] && bins > INT32_MAX) {
      throw Refusal::about(source_, "chromosome " + shown(chromosome.name) + " has " + std::to_string(bins) + " bins of " +
                          std::to_string(binSize) + ", more than a run takes");
    }
    // Chromosomes left out may exceed the limit without a refusal; their count is capped to keep
    // the cast in range.
    chromosome.bins = static_cast<int32_t>(std::min<int64_t>(bins, INT32_MAX));
    if (chosen_[i]) checkFileName(chromosome.name, source_);
  }
}

std::vector<int32_t> ChromosomeList::chosenIndices() const {
  std::vector<int32_t> indices;
  for (size_t i = 0; i < all_.size(); ++i)
    if (chosen_[i]) indices.push_back(static_cast<int32_t>(i));
  return indices;
}

void checkFileName(const std::string& name, const std::string& source) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    throw Refusal::about(source, "chromosome name '" + shown(name) + "' cannot be used as a file name");
  }
  // Unsigned, so that bytes from 0x80 on, as in UTF-8 names, do not compare as negative and get
  // refused.
  for (unsigned char c : name) {
    if (c <= ' ' || c == 0x7f) {
      throw Refusal::about(source, "chromosome name '" + shown(name) + "' holds white space or a control character");
    }
  }
}

ChromosomeList readSizesFile(const std::string& name) {
  std::vector<std::pair<std::string, int64_t>> lengths;
  TextFile file(name);
  std::string_view line;
  while (file.next(line)) {
    Fields fields(line);
    std::string_view chrom, length;
    if (!fields.next(chrom) || chrom.starts_with("#")) continue;
    int64_t value = 0;
    // from_chars would accept a minus sign, hence the digit test, and stops early in '100x', hence
    // the end test. On overflow it reaches the end but leaves value at 0, which the next test
    // refuses.
    const bool number = fields.next(length) &&
                        std::from_chars(length.data(), length.data() + length.size(), value).ptr ==
                            length.data() + length.size() &&
                        length.find_first_not_of("0123456789") == length.npos;
    if (!number || value <= 0) {
      throw Refusal::atLine(name, file.lineNumber(),
                 "expected a chromosome name and a positive length, got '" + shown(line) + "'");
    }
    lengths.emplace_back(std::string(chrom), value);
  }
  if (lengths.empty()) throw Refusal::about(name, "no chromosomes");
  return ChromosomeList(std::move(lengths), name);
}

}  // namespace tessel
