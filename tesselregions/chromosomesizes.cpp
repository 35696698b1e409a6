// Sizes files: fields split at blanks and tabs, columns after the length ignored.
#include "chromosomesizes.hpp"

#include "checkedlines.hpp"

#include <charconv>
#include <limits>
#include <unordered_set>

namespace tessel {

namespace {

// Counting '\r' as a separator lets files with Windows line ends through: "chr1\t1000\r" still
// gives the length 1000.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next field of line, and line without it and the separators before it.
std::string_view nextField(std::string_view& line) {
  while (!line.empty() && isSeparator(line.front())) line.remove_prefix(1);
  size_t end = 0;
  while (end < line.size() && !isSeparator(line[end])) ++end;
  const std::string_view field = line.substr(0, end);
  // The separator that ended the field stays at the front for the next call to skip. A line with
  // nothing left gives an empty field.
  line.remove_prefix(end);
  return field;
}

}  // namespace

const char* parseSizesLine(std::string_view line, ChromosomeSize* size) {
  // The name is set again only once the length has passed, so an empty name after nullptr means a
  // line to skip.
  size->name.clear();
  const std::string_view name = nextField(line);
  if (name.empty() || name.front() == '#') return nullptr;
  const std::string_view length = nextField(line);
  if (length.empty()) return "not a chromosome name and a length";
  uint64_t value = 0;
  // from_chars stops at the first character that is no digit, so the end test refuses "1000bp".
  // Parsing into 64 bits lets 4294967296 be refused by range instead of wrapping to 0.
  auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), value);
  if (error != std::errc() || end != length.data() + length.size() || value == 0 ||
      value > std::numeric_limits<uint32_t>::max())
    return "the length is not a whole number from 1 to 4294967295";
  size->name = std::string(name);
  size->length = static_cast<uint32_t>(value);
  return nullptr;
}

std::vector<ChromosomeSize> readChromosomeSizes(const std::string& name) {
  std::vector<ChromosomeSize> sizes;
  std::unordered_set<std::string> names;  // assemblies may list 10^5 scaffolds
  readCheckedLines(name, "sizes", [&](std::string_view line) -> const char* {
    ChromosomeSize size;
    if (const char* problem = parseSizesLine(line, &size)) return problem;
    // Has to precede the insert, or a second blank or comment line would count as a chromosome
    // listed twice.
    if (size.name.empty()) return nullptr;
    if (!names.insert(size.name).second) return "the chromosome is listed twice";
    sizes.push_back(std::move(size));
    return nullptr;
  });
  return sizes;
}

}  // namespace tessel
