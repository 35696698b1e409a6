// The passes over the reads of an input: the fragment length estimate, the
// counting into bins, and the scale of the control.
#pragma once

#include "chromosomes.hpp"
#include "readcounts.hpp"
#include "reads.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

struct FragmentLength {
  const char* source;  // "given", "auto", "fallback" (auto found no clear peak) or "pairs" (--paired)
  int32_t length;
};

// The pairs' own with --paired, the given length, or (given none) the one
// estimated from the treatment's reads: a pass of its own, reported on
// standard error, FallbackFragmentLength when the reads show no clear one; a
// progress line unless quiet.
FragmentLength fragmentLengthOf(std::optional<int32_t> given, const std::string& treatment, const ReadOptions& reads,
                                bool quiet, const ChromosomeList& chromosomes);

// Counts every kept read of the file into the bins; a progress line unless
// quiet; then tells the reads past their chromosome's end (below).
ReadTally countReads(const std::string& file, const ReadOptions& reads, bool quiet, const ChromosomeList& chromosomes,
                     ReadCounts& counts);
// The same pass, untold: the tally of the reads past the end is the caller's to tell.
ReadTally countFile(const std::string& file, const ReadOptions& reads, bool quiet, const ChromosomeList& chromosomes,
                    ReadCounts& counts);

// The note on standard error of the file's reads past their chromosome's
// end, when it has any.
void tellReadsPastEnd(const std::string& file, const ReadTally& tally);

// Moves the kept reads that fell in an excluded region (ReadCounts::add
// refused them) to their drop reason.
void dropExcluded(ReadTally& tally, int64_t excluded);

// The scale given (--scale-control), or kept treatment reads / kept control
// reads (of coverage tracks, the reads counted); refuses a control without
// kept reads, naming its file.
double controlScale(std::optional<double> given, const std::string& controlFile, int64_t treatmentReads,
                    int64_t controlReads);

}  // namespace tessel
