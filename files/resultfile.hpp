// The result file: one tab-separated line per bin whose foreground probability
// exceeds ReportThreshold, in bin order. Its writer (tessel, tesselminus) and
// its reader (tesselregions).
#pragma once

#include "binarray.hpp"
#include "path.hpp"
#include "takenfile.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

inline constexpr double ReportThreshold = 0.01;

// Formats one result line (with its line feed) at out and returns its end;
// out needs ResultLineRoom bytes.
inline constexpr int ResultLineRoom = 128;
char* formatResultLine(char* out, int32_t bin, int32_t state, double probability, int32_t value);

// Creates or empties the file, then writes each line with one write of its
// own, in bin order. With more than one thread the lines are formatted on a
// second thread ahead of the writes; with one, each line is written before the
// next bin is examined. Holds an exclusive lock on the file meanwhile: a file
// that another run holds is refused as one that cannot be opened, and left as
// it is. Throws the Refusal (status 30) of a file that cannot be opened or
// written.
void writeResults(const std::string& name, const PathArrays& path, const BinValueArray& binValues,
                  int threads = 1);
// The same into a result file the run has taken (takenfile.hpp).
void writeResults(TakenFile& file, const PathArrays& path, const BinValueArray& binValues, int threads = 1);

// One line of a result file: bin, drawn state, foreground probability, bin value.
struct ResultRecord {
  int64_t bin = 0;
  int state = 0;
  double probability = 0.0;
  std::string probabilityText;  // as written, for the bedGraph
  int32_t value = 0;
};

// What is wrong with a line, or nullptr when it is a record (then written to
// *record). previousBin is the bin of the line before, -1 for the first line.
const char* parseResultLine(std::string_view line, int64_t previousBin, ResultRecord* record);

// Hands every record of the named result file to onRecord, one at a time, in
// file order; throws the refusal of a file that cannot be read or of its
// first malformed line ("<file>:<line>: <what is wrong>"), before which the
// records have been handed over.
void forEachResultRecord(const std::string& name, const std::function<void(const ResultRecord&)>& onRecord);
// Every record of the file; the same refusals.
std::vector<ResultRecord> readResultFile(const std::string& name);

}  // namespace tessel
