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

// The values' shape before a fit: the conditions, each replicate's name,
// condition and scale (its depth, its spike-in reads in the same units, or 1
// over its factor), and the condition states.
ContrastValues contrastShapeOf(const std::vector<std::string>& conditions,
                               const std::vector<DesignReplicate>& replicates, const ContrastInput& input,
                               int conditionStates);

// The values of a parameter file for these replicates, with their scales:
// refused, naming the file, where its conditions or replicates (names,
// conditions, order) are not the design's.
ContrastValues valuesForDesign(ContrastValues values, const ContrastValues& shape, const std::string& file);

}  // namespace tessel
