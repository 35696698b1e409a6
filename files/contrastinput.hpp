// What the model of conditions with replicates reads of its replicates'
// folders of tesselbin: every chromosome's counts of each replicate, its
// excluded bins and its background level (from the folder's control counts,
// tesselbin --control-counts, or else the treatment's own wide median, as
// the domain model forms it) over that source's mean a bin, so about 1; and
// each replicate's reads kept, for its depth. The folders must share the
// bin size and the chromosomes (names and lengths), in the first one's order.
#pragma once

#include "binfolder.hpp"
#include "contrastmodel.hpp"
#include "designfile.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

struct ContrastInput {
  int32_t binSize = 0;
  std::vector<Chromosome> chromosomes;
  std::vector<ContrastBins> bins;   // a chromosome each, in that order
  std::vector<int64_t> keptReads;   // a replicate each
  std::vector<bool> controlLevel;   // a replicate each: its level is its control's
};

ContrastInput readContrastInput(const std::vector<DesignReplicate>& replicates, int threads);

}  // namespace tessel
