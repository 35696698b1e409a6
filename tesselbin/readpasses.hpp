// The passes over the reads of an input: the fragment length estimate, the
// counting into bins, and the scale of the control.
#pragma once

#include "bincommandline.hpp"
#include "readcounts.hpp"

namespace tessel {

struct FragmentLength {
  const char* source;  // "given", "auto" or "pairs" (from the pairs, --paired)
  int32_t length;
};

// The given length, or the one estimated from the treatment (a pass of its
// own, reported on standard error).
FragmentLength fragmentLengthOf(const BinCommandLine& line, const ChromosomeList& chromosomes);

// Counts every kept read of the file into the bins.
ReadTally countReads(const BinCommandLine& line, const std::string& file, const ChromosomeList& chromosomes,
                     ReadCounts& counts);

// --scale-control, or kept treatment reads / kept control reads.
double controlScale(const BinCommandLine& line, const ReadTally& treatment, const ReadTally& control);

}  // namespace tessel
