// summary.tsv of the output folder: what was read, kept and dropped, the
// fragment length and control scale used, and per chromosome the records
// written and the sum of their values. Three tab-separated columns: what, of
// what, value.
#pragma once

#include "coveragetrack.hpp"
#include "reads.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tessel {

struct ChromosomeTotal {
  std::string name;
  int64_t records = 0;  // nonzero bins written
  std::string sum;      // of the values written, exact
};

struct RunSummary {
  std::string treatmentFile;
  std::optional<std::string> controlFile;
  ReadTally treatment;
  ReadTally control;
  bool alignments = false;  // every drop reason applies
  bool reads = false;       // reads (alignments or BED), not a bedGraph: past_end applies too
  int32_t binSize = 0;
  std::optional<std::pair<std::string, int32_t>> fragmentLength;  // source, length (reads only)
  std::optional<std::pair<std::string, double>> controlScale;     // source, scale (reads with a control)
  // Of coverage tracks, each one's read length, its source and the lone reads behind it.
  std::optional<ReadLength> readLength;
  std::optional<ReadLength> controlReadLength;
  std::vector<ChromosomeTotal> chromosomes;
  std::vector<std::string> leftOut;  // header chromosomes of length 0, not binned
  std::optional<std::string> excludeFile;
  // With replicates, each file's own tally (the pooled one above is their sum).
  std::vector<std::pair<std::string, ReadTally>> treatmentParts;
  std::vector<std::pair<std::string, ReadTally>> controlParts;
  bool controlCounts = false;                 // the control's counts written apart
  std::vector<ChromosomeTotal> controlTotals;  // of those files
};

// The tally of several files read as one.
ReadTally pooled(const std::vector<std::pair<std::string, ReadTally>>& parts);

std::string summaryText(const RunSummary& summary);

}  // namespace tessel
