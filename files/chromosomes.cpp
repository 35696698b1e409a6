// Chromosome lists: the sizes file's rules, the chosen chromosomes and their bins.
#include "chromosomes.hpp"

#include "console.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

namespace tessel {

// Builds a list of chromosomes from a sizes file or from given lengths, checks it, and holds which
// are chosen. Construction refuses duplicates and chooses everything; choose() then narrows the
// choice and fills in the bin counts, which are 0 until it runs. Name rules are applied to chosen
// chromosomes only, since only those need usable file names. Positions in the list serve as
// indices throughout, so results come in the list's order.
const char* chromosomeNameProblem(std::string_view name) {
  if (name.empty()) return "is empty";
  // Unsigned, so that bytes from 0x80 on, as in UTF-8 names, do not compare as negative and count
  // as control characters.
  for (const unsigned char c : name)
    if (c <= ' ' || c == 0x7f) return "holds white space or a control character";
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos) return "cannot be used as a file name";
  return nullptr;
}

ChromosomeList::ChromosomeList(std::vector<std::pair<std::string, int64_t>> lengths, std::string source)
    : source_(std::move(source)) {
  all_.reserve(lengths.size());
  for (auto& [name, length] : lengths) all_.push_back({std::move(name), length, 0});
  index_.reserve(all_.size());
  // emplace() leaves an existing entry alone and reports false, which is how a second chromosome
  // of the same name shows.
  for (size_t i = 0; i < all_.size(); ++i)
    if (!index_.emplace(all_[i].name, static_cast<int32_t>(i)).second)
      throw Refusal::about(source_, "chromosome " + shown(all_[i].name) + " is listed twice");
  chosen_.assign(all_.size(), true);
}

int32_t ChromosomeList::find(std::string_view name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? -1 : found->second;
}

void ChromosomeList::choose(const std::optional<std::vector<std::string>>& names, int32_t binSize) {
  if (names) {
    // Given names replace the earlier choice; a name given twice does no harm.
    chosen_.assign(all_.size(), false);
    for (const std::string& name : *names) {
      const int32_t index = find(name);
      if (index < 0) throw Refusal::about(source_, "chromosome " + shown(name) + " of --chromosomes is not listed");
      if (leftOut(index)) throw Refusal::about(source_, "chromosome " + shown(name) + " of --chromosomes has length 0");
      chosen_[static_cast<size_t>(index)] = true;
    }
  }
  for (size_t i = 0; i < all_.size(); ++i) {
    // Without names, a chromosome that leftOut() reports is dropped silently; one asked for by
    // name was refused above.
    if (leftOut(static_cast<int32_t>(i))) chosen_[i] = false;
    if (!chosen_[i]) continue;
    Chromosome& chromosome = all_[i];
    if (const char* problem = chromosomeNameProblem(chromosome.name))
      throw Refusal::about(source_, "chromosome name '" + shown(chromosome.name) + "' " + problem);
    // Rounds up, so a partial last bin counts: length 1001 in bins of 200 gives 1200 / 200 = 6,
    // length 1000 gives 1199 / 200 = 5. binSize must be at least 1.
    const int64_t bins = (chromosome.length + binSize - 1) / binSize;
    if (bins > INT32_MAX)
      throw Refusal::about(source_, "chromosome " + shown(chromosome.name) + " has " + std::to_string(bins) +
                                        " bins of " + std::to_string(binSize) + ", more than a run takes");
    chromosome.bins = static_cast<int32_t>(bins);
  }
}

std::vector<int32_t> ChromosomeList::chosenIndices() const {
  std::vector<int32_t> indices;
  for (size_t i = 0; i < all_.size(); ++i)
    if (chosen_[i]) indices.push_back(static_cast<int32_t>(i));
  return indices;
}

ChromosomeList readSizesFile(const std::string& name) {
  std::vector<std::pair<std::string, int64_t>> lengths;
  TextFile file(name);
  std::string_view line;
  while (file.next(line)) {
    line = withoutCarriageReturn(line);
    Fields fields(line);
    std::string_view chrom, length;
    // Blank lines and comments are skipped; columns after the second are never looked at.
    if (!fields.next(chrom) || chrom.starts_with("#")) continue;
    // A missing length ends up like a malformed or out-of-range one: no value, and the line is
    // refused.
    const std::optional<int64_t> value =
        fields.next(length) ? WholeNumber<int64_t, 1, LongestChromosome>::parse(length) : std::nullopt;
    if (!value)
      throw Refusal::atLine(name, file.lineNumber(),
                            "expected a chromosome name and a positive length, got '" + shown(line) + "'");
    lengths.emplace_back(std::string(chrom), *value);
  }
  if (lengths.empty()) throw Refusal::about(name, "no chromosomes");
  return ChromosomeList(std::move(lengths), name);
}

std::string sizesText(const ChromosomeList& chromosomes) {
  std::string text;
  // Only chosen chromosomes are written, in the list's order, whatever the order of the names
  // passed to choose().
  for (const int32_t index : chromosomes.chosenIndices()) {
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(index)];
    text += chromosome.name + "\t" + std::to_string(chromosome.length) + "\n";
  }
  return text;
}

}  // namespace tessel
