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
#include "readcounts.hpp"
#include "reads.hpp"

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

// reads.threads is the run's threads; a progress line unless quiet.
FileTallies countSampleFiles(const SampleFiles& files, const ReadOptions& reads, bool quiet,
                             const ChromosomeList& chromosomes, ReadCounts& treatment, ReadCounts& control);

}  // namespace tessel
