// The counting pass over every file of a run: the treatment's files (the
// treatment and its replicates) into the treatment's counters, the control's
// into the control's, on the run's threads.
//
// One reader of a BAM parses its records on one thread, whatever the threads
// that decompress for it, and that thread bounds the pass. A BAM with an index
// is therefore read in stretches of its chromosomes instead, each stretch by a
// reader of its own that decompresses its own blocks on its thread, as many at
// once as there are threads, the longest stretches first; the other files
// (no index, BED reads) are read whole beside them. Each chromosome's records
// must be as many as the index counts, or the file is read again whole: the
// counts, tallies, notes and refusals are those of one pass over each file in
// order, the treatment's first.
#pragma once

#include "chromosomes.hpp"
#include "exclusions.hpp"
#include "readcounts.hpp"
#include "readpasses.hpp"
#include "reads.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessel {

struct SampleFiles {
  std::vector<std::string> treatment;
  std::vector<std::string> control;  // none without a control
};

// Each file's tally, in the order given.
struct FileTallies {
  std::vector<std::pair<std::string, ReadTally>> treatment;
  std::vector<std::pair<std::string, ReadTally>> control;
};

// The counts of the run, by the fragment length it found.
struct SampleCounts {
  FragmentLength fragment;
  ReadCounts treatment;
  ReadCounts control;
  FileTallies tallies;
};

// reads.threads is the run's threads; a progress line unless quiet. The
// fragment length is the pairs' (reads.paired), the one given, or else the
// estimate from the treatment's first reads (fragmentLengthOf): where every
// file is read in stretches, on a thread of its own beside the counting, whose
// stretches hold their reads' 5' ends until it is known, and before the
// counting where any file is read whole.
SampleCounts countSampleFiles(const SampleFiles& files, const ReadOptions& reads, bool quiet,
                              const ChromosomeList& chromosomes, int32_t binSize, const Exclusions& exclusions,
                              std::optional<int32_t> givenFragmentLength);

}  // namespace tessel
