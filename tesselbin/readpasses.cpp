// Passes over the reads.
#include "readpasses.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "fragmentlength.hpp"
#include "progress.hpp"
#include "readsource.hpp"

#include <string>

namespace tessel {

// The estimate takes the first reads of the treatment, enough for a clear peak.
constexpr int64_t EstimateReads = 4000000;

FragmentLength fragmentLengthOf(const BinCommandLine& line, const ChromosomeList& chromosomes) {
  if (line.paired) return {"pairs", 0};
  if (!line.automaticFragmentLength) return {"given", line.fragmentLength};
  ReadSource reads(line, line.treatment);
  reads.placeOn(chromosomes);
  StrandCorrelation correlation(line.treatment);
  PlacedRead read;
  {
    Progress progress("tesselbin", line.quiet);
    progress.step("estimating the fragment length from " + shown(line.treatment));
    for (int64_t taken = 0; taken < EstimateReads && reads.next(read); ++taken) {
      correlation.add(read);
      progress.done(taken, "reads");
    }
  }
  const int32_t length = correlation.estimate();
  note("tesselbin", "fragment length " + std::to_string(length) + ", estimated from " + shown(line.treatment));
  return {"auto", length};
}

ReadTally countReads(const BinCommandLine& line, const std::string& file, const ChromosomeList& chromosomes,
                     ReadCounts& counts) {
  ReadSource reads(line, file);
  reads.placeOn(chromosomes);
  PlacedRead read;
  int64_t excluded = 0;
  Progress progress("tesselbin", line.quiet);
  progress.step("counting the reads of " + shown(file));
  for (int64_t n = 0; reads.next(read); ++n) {
    excluded += !counts.add(read);
    progress.done(n, "reads");
  }
  ReadTally tally = reads.tally();
  tally.kept -= excluded;
  tally.dropped[static_cast<size_t>(DropReason::Excluded)] += excluded;
  return tally;
}

double controlScale(const BinCommandLine& line, const ReadTally& treatment, const ReadTally& control) {
  if (line.scaleControl) return *line.scaleControl;
  if (control.kept == 0) {
    throw Refusal::about(*line.control, "no kept reads, so the control cannot be scaled to the treatment (give --scale-control)");
  }
  return static_cast<double>(treatment.kept) / static_cast<double>(control.kept);
}

}  // namespace tessel
