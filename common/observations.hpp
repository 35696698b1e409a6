// The observation file: one record per line, a bin index and a value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ObservationList {
  std::vector<int32_t> binIndices;
  std::vector<double> values;
  int32_t count = 0;  // N
};

// Reads a bin index and then a value from one line with the stream rules;
// false when the line is not a record.
bool parseObservationLine(std::string_view line, int32_t* binIndex, double* value);

// The same result as parseObservationLine, fast for the common line shapes
// (digits, blanks or tabs, a plain decimal number) and through
// parseObservationLine for every other line.
bool scanObservationLine(std::string_view line, int32_t* binIndex, double* value);

// Appends every record of the file, in file order, writes N and prints the
// record count line. Ends the process when the file cannot be read.
void readData(const std::string& name, std::vector<int32_t>& binIndices,
              std::vector<double>& values, int32_t* count);
