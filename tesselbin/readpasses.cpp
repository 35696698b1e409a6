// Passes over the reads.
#include "readpasses.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "fragmentlength.hpp"
#include "progress.hpp"
#include "readsource.hpp"

#include <cstdio>
#include <string>

namespace tessel {

// The estimate takes the first reads of the treatment, enough for a clear peak.
constexpr int64_t EstimateReads = 4000000;

// The cases are tried in order, so --paired wins over a given length. Its length is 0 because
// countedPosition() takes the middle of a fragment's own span. Only the estimate opens the
// treatment, with a reader of its own, so the counting later starts again from the first read.
FragmentLength fragmentLengthOf(std::optional<int32_t> given, const std::string& treatment, const ReadOptions& options,
                                bool quiet, const ChromosomeList& chromosomes) {
  if (options.paired) return {"pairs", 0};
  if (given) return {"given", *given};
  ReadSource reads(treatment, options);
  reads.placeOn(chromosomes);
  StrandCorrelation correlation(treatment);
  PlacedRead read;
  {
    // The progress lives only in this block, so it is gone before the notes below are written.
    Progress progress("tesselbin", quiet);
    progress.step("estimating the fragment length from " + shown(treatment));
    // The limit is tested before next(), so no read beyond it is fetched; a shorter file just ends
    // the loop early.
    for (int64_t taken = 0; taken < EstimateReads && reads.next(read); ++taken) {
      correlation.add(read);
      progress.done(taken, "reads");
    }
  }
  const FragmentEstimate estimate = correlation.estimate();
  if (estimate.clear) {
    note("tesselbin", "fragment length " + std::to_string(estimate.length) + ", estimated from " + shown(treatment));
    return {"auto", estimate.length};
  }
  const std::string fallback = "; fragment length " + std::to_string(FallbackFragmentLength) +
                               " used (give --fragment-length N)";
  // An estimate that is not clear can still carry a length. Length 0 means there was no peak at
  // all to describe, so the figures are left out of that note.
  if (estimate.length == 0) {
    note("tesselbin", shown(treatment) + ": no forward and reverse 5' ends 50 to 500 apart to estimate the fragment length" +
                          fallback);
  } else {
    char deviations[32];
    std::snprintf(deviations, sizeof deviations, "%.1f", estimate.deviations);
    note("tesselbin", shown(treatment) + ": no clear fragment length: the strand cross-correlation is highest at " +
                          std::to_string(estimate.length) + " with " + std::to_string(estimate.peak) +
                          " pairs of 5' ends, against " + std::to_string(estimate.background) + " at the median lag (" +
                          deviations + " standard deviations above it, " + formatNumber(ClearPeakDeviations) +
                          " needed)" + fallback);
  }
  return {"fallback", FallbackFragmentLength};
}

ReadTally countReads(const std::string& file, const ReadOptions& options, bool quiet, const ChromosomeList& chromosomes,
                     ReadCounts& counts) {
  // The note comes only after the whole pass, so a file refused midway throws before it is told.
  const ReadTally tally = countFile(file, options, quiet, chromosomes, counts);
  tellReadsPastEnd(file, tally);
  return tally;
}

// Adds to whatever the counters already hold, so calls for several replicates can share one
// ReadCounts. The tally returned is of this file alone.
ReadTally countFile(const std::string& file, const ReadOptions& options, bool quiet, const ChromosomeList& chromosomes,
                    ReadCounts& counts) {
  ReadSource reads(file, options);
  reads.placeOn(chromosomes);
  PlacedRead read;
  int64_t excluded = 0;
  Progress progress("tesselbin", quiet);
  progress.step("counting the reads of " + shown(file));
  for (int64_t n = 0; reads.next(read); ++n) {
    // add() returns false for an excluded position, which adds 1 here.
    excluded += !counts.add(read);
    progress.done(n, "reads");
  }
  // The source knows nothing of the exclusions and has tallied those reads as kept, so they are
  // moved in a copy of its tally: 100 kept with 3 excluded becomes 97 kept and 3 dropped.
  ReadTally tally = reads.tally();
  dropExcluded(tally, excluded);
  return tally;
}

void tellReadsPastEnd(const std::string& file, const ReadTally& tally) {
  if (const int64_t past = tally.dropped[static_cast<size_t>(DropReason::PastEnd)]; past > 0)
    note("tesselbin", shown(file) + ": " + std::to_string(past) +
                          (past == 1 ? " read ends past its chromosome and is" : " reads end past their chromosome and are") +
                          " dropped (dropped_past_end in summary.tsv), the first at " + tally.firstPastEnd);
}

// The sum of kept and dropped stays the same, and seen is untouched. Call it once for each count
// of excluded reads, as a second call would subtract them again.
void dropExcluded(ReadTally& tally, int64_t excluded) {
  tally.kept -= excluded;
  tally.dropped[static_cast<size_t>(DropReason::Excluded)] += excluded;
}

// A given scale is returned before the check for zero, so a control without kept reads passes with
// --scale-control. Otherwise 30 treatment reads against 20 control reads give 1.5; the casts keep
// the division from being cut to 1.
double controlScale(std::optional<double> given, const std::string& controlFile, int64_t treatmentReads,
                    int64_t controlReads) {
  if (given) return *given;
  if (controlReads == 0) {
    throw Refusal::about(controlFile, "no kept reads, so the control cannot be scaled to the treatment (give --scale-control)");
  }
  return static_cast<double>(treatmentReads) / static_cast<double>(controlReads);
}

}  // namespace tessel
