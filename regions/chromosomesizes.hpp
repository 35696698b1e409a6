// Chromosome sizes files (.chrom.sizes, .fai): a name and a length in positions per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ChromosomeSize {
  std::string name;
  uint32_t length = 0;  // bigWig positions are 32-bit
};

// What is wrong with a line, or nullptr when it names a chromosome (then written to
// *size) or is blank or a '#' comment (then size->name is left empty).
const char* parseSizesLine(std::string_view line, ChromosomeSize* size);

// The chromosomes of the named file in file order; prints one line and ends the
// process when the file cannot be read, at its first malformed line, or at a
// chromosome listed twice.
std::vector<ChromosomeSize> readChromosomeSizes(const std::string& name);
