// bedGraphs of binned values (--bedgraph) on the bin grid, their values kept
// as exact decimals; with a control, treatment - control per bin.
//
// The grid rules: an interval starts on a multiple of the bin size and ends on
// one or at the chromosome's end; an interval of several bins gives each its
// value; no bin may be given twice in one file; an interval past the
// chromosome's end or on a chromosome not in the sizes file is refused; one on
// a chromosome not chosen is skipped.
#pragma once

#include "chromosomes.hpp"
#include "decimal.hpp"
#include "reads.hpp"

#include <string>
#include <vector>

namespace tessel {

class BedGraphBins {
 public:
  BedGraphBins(const ChromosomeList& chromosomes, int32_t binSize);

  // Adds the values of the file (the treatment), or subtracts them (the
  // control, read after the treatment). Refuses a line off the rules, a value
  // that is not a finite decimal or does not truncate to a 32-bit integer,
  // and a difference that does not, with the file and line.
  ReadTally add(const std::string& name, bool subtract);

  // The values of a chromosome's bins; empty when no file has a record on it.
  const std::vector<Decimal>& of(int32_t chromosome) const { return values_[static_cast<size_t>(chromosome)]; }

 private:
  const ChromosomeList& chromosomes_;
  int32_t binSize_;
  std::vector<std::vector<Decimal>> values_;
};

}  // namespace tessel
