// Result file reader for tesselregions: every line checked, the whole file or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// One line of a result file: bin, drawn state, foreground probability, bin value.
struct ResultRecord {
  int64_t bin = 0;
  int state = 0;
  double probability = 0.0;
  std::string probabilityText;  // as written, for the bedGraph
  int32_t value = 0;
};

// What is wrong with a line, or nullptr when it is a record (then written to *record).
// previousBin is the bin of the line before, -1 for the first line.
const char* parseResultLine(std::string_view line, int64_t previousBin, ResultRecord* record);

// Reads every line of the named result file; throws the Refusal of a file that
// cannot be opened or read, naming its first malformed line.
std::vector<ResultRecord> readResultFile(const std::string& name);

}  // namespace tessel
