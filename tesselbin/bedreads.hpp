// Reads given as BED intervals (--bed): chrom, start, end and, in column 6, the
// strand (+ where absent or '.'); plain or gzip.
#pragma once

#include "chromosomes.hpp"
#include "reads.hpp"
#include "numbers.hpp"
#include "textfile.hpp"

namespace tessel {

class BedReader {
 public:
  BedReader(std::string name, const ChromosomeList& chromosomes);

  const std::string& name() const { return file_.name(); }
  // The next read on a chosen chromosome; false at the end of the file. One
  // past its chromosome's end is dropped, as alignments are. Refuses a line
  // off the rules or out of position order with the file and line.
  bool next(PlacedRead& read);
  const ReadTally& tally() const { return tally_; }

 private:
  TextFile file_;
  const ChromosomeList& chromosomes_;
  ReadTally tally_;
  std::string lastName_;  // the chromosome of the line before, looked up once for a run of lines
  int32_t lastIndex_ = -1;
  PositionOrder order_;   // of the lines, by chromosome index
};

// Whether a line of a BED or bedGraph file carries no record: blank, or a
// track, browser or '#' line.
bool isHeaderLine(std::string_view firstField);

// A coordinate: digits only, at most 2^62.
using Coordinate = WholeNumber<int64_t, 0, int64_t(1) << 62>;

}  // namespace tessel
