// The result file: one tab-separated line per bin whose foreground probability
// exceeds ReportThreshold, in bin order.
#pragma once

#include "binarray.hpp"
#include "path.hpp"

#include <cstdint>
#include <string>

namespace tessel {

inline constexpr double ReportThreshold = 0.01;

// Formats one result line (with its line feed) at out and returns its end;
// out needs ResultLineRoom bytes.
inline constexpr int ResultLineRoom = 128;
char* formatResultLine(char* out, int32_t bin, int32_t state, double probability, int32_t value);

// The refusal lines of an output file that cannot be opened or written (the
// result file, the region file).
std::string cannotOpenLine(const std::string& name);
std::string cannotWriteLine(const std::string& name);

// Creates or empties the file, then writes each line with one write of its
// own, in bin order. With more than one thread the lines are formatted on a
// second thread ahead of the writes; with one, each line is written before the
// next bin is examined. Holds an exclusive lock on the file meanwhile: a file
// that another run holds is refused as one that cannot be opened, and left as
// it is. Throws the Refusal (status 30) of a file that cannot be opened or
// written.
void writeResults(const std::string& name, const PathArrays& path, const BinValueArray& binValues,
                  int threads = 1);

}  // namespace tessel
