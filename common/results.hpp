// The result file: one tab-separated line per bin whose foreground probability
// exceeds ReportThreshold, in bin order.
#pragma once

#include <cstdint>
#include <string>

inline constexpr double ReportThreshold = 0.01;

// Formats one result line (with its line feed) at out and returns its end;
// out needs ResultLineRoom bytes.
inline constexpr int ResultLineRoom = 128;
char* formatResultLine(char* out, int32_t bin, int32_t state, double probability, int32_t value);

// Creates or empties the file, then writes and flushes each line before the next
// bin is examined. Ends the process with status 30 when the file cannot be
// opened or written.
void writeResults(const std::string& name, int32_t chromosomeSize, const int32_t* states,
                  const double* probabilities, const int32_t* binValues);
