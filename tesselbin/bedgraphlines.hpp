// The lines of a bedGraph, of binned values (--bedgraph) or of coverage
// (--coverage): chrom, start, end and a value; plain or gzip, blank, track,
// browser and '#' lines skipped, a carriage return before the line feed
// dropped.
#pragma once

#include "textfile.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

struct BedGraphLine {
  std::string_view chromosome;
  int64_t start = 0;
  int64_t end = 0;
  std::string_view startText, endText;  // as the file gives them
  std::string_view value;               // the fourth field, unread
  int64_t number = 0;                   // the line's, from 1
};

class BedGraphLines {
 public:
  // valueName is what the fourth field holds, for refusals ("value").
  BedGraphLines(const std::string& name, const char* valueName);

  // The next line with a record; false at the end. Refuses a line without
  // four fields, and a start or end that is not a coordinate, with the file
  // and line.
  bool next(BedGraphLine& line);

 private:
  TextFile file_;
  const char* valueName_;
};

}  // namespace tessel
