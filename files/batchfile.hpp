// Batch files: the runs of one process, for genomes of many scaffolds, where a
// process a chromosome would not do. One run a line, its fields separated by
// single tabs; blank lines and lines that begin with '#' hold no run, and a
// carriage return before the line feed is no part of the line; plain or gzip.
// Two layouts of the fields:
//   tessel, tesselminus:         OBSERVATIONS RESULT CHROMOSOMESIZE [REGIONS CHROM]
//   tesseldomain, tesselregions: CHROM RESULT [REGIONS]
#pragma once

#include "chromosomes.hpp"
#include "refusal.hpp"
#include "textfile.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The fields of one line that holds a run.
struct BatchLine {
  static constexpr size_t MostFields = 6;  // beyond the widest layout, so that one field too many is seen
  std::string_view fields[MostFields];     // the first count of them
  size_t count = 0;                        // the fields on the line; MostFields for that many or more
};

class BatchFile {
 public:
  // Throws the refusal of a file that cannot be read (programsLine: the line
  // of tessel and tesselminus, which print refusals as they stand).
  explicit BatchFile(std::string name, std::string programsLine = "");

  // The next line that holds a run; false at the end.
  bool next(BatchLine& line);
  // The refusal of the line last given: "<name>:<n>: <what>" in the tools'
  // form, "Malformed line <n> of batch file <name>: <what>" for the programs.
  Refusal refusal(std::string_view what) const;
  int64_t lineNumber() const { return file_.lineNumber(); }

 private:
  TextFile file_;
};

// The refusal of a line of a batch file, in both forms as above, once the
// file has been read (a line whose files clash with another line's).
Refusal batchLineRefusal(std::string_view file, int64_t line, std::string_view what, int status = ExitRefused);

// A run of the tools' layout: a chromosome, its result file and, where given,
// its region file.
struct ChromosomeRun {
  std::string chromosome;
  std::string resultFile;
  std::optional<std::string> regionFile;
  int64_t line = 0;  // of the batch file; 0 for a run of the command line
};

// Every run of a file of the tools' layout, in file order. Refuses, naming the
// line, a line of another shape, a chromosome name off the rules or (when
// listed is given) one that list does not hold, an empty file name, and a
// chromosome given twice.
std::vector<ChromosomeRun> readChromosomeRuns(const std::string& name, const ChromosomeList* listed = nullptr);

}  // namespace tessel
