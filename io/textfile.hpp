// A text file of the tools around tessel and tesselminus (BED, bedGraph,
// sizes, summary, result, region and batch files; tessel's and tesselminus'
// batch files too, with their own line), read line by line as every input
// file is: plain, gzip or BGZF, a byte-order mark skipped, other compressors
// refused. Refusals in the tools' form, naming the file.
#pragma once

#include "inputfile.hpp"
#include "lines.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

class TextFile {
 public:
  // Throws "<name>: cannot be read (<reason>)" when it cannot be opened, or
  // damaged (in the tools' form; programsLine is the line of tessel and
  // tesselminus, which print refusals as they stand).
  explicit TextFile(std::string name, int threads = 1, std::string programsLine = "");
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next line without its line feed (a carriage return before it stays);
  // false at the end. Throws the refusal of a read error or damaged data.
  bool next(std::string_view& line);
  // The number of the line last given, from 1.
  int64_t lineNumber() const { return lines_.lineNumber(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string programsLine_;
  InputFile file_;
  LineReader lines_;
};

}  // namespace tessel
