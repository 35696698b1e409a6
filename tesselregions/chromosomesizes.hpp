// Chromosome sizes files (.chrom.sizes, .fai): a name and a length in positions per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

struct ChromosomeSize {
  std::string name;
  uint32_t length = 0;  // bigWig positions are 32-bit
};

// What is wrong with a line, or nullptr when it names a chromosome (then written to
// *size) or is blank or a '#' comment (then size->name is left empty).
const char* parseSizesLine(std::string_view line, ChromosomeSize* size);

// The chromosomes of the named file in file order; throws the Refusal of a file
// that cannot be read, naming its first malformed line or chromosome listed twice.
std::vector<ChromosomeSize> readChromosomeSizes(const std::string& name);

}  // namespace tessel
