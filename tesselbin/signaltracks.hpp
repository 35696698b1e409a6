// The reads themselves as bigWig tracks, beside the observation files: the
// treatment's signal in counts per million kept reads, and with a control its
// enrichment, log2((treatment + 1) / (control x scale + 1)), the pseudocount
// of one read keeping bins without reads finite. Every bin of every binned
// chromosome is covered (runs of one value as one interval), the last one
// clipped to the chromosome's end.
#pragma once

#include "chromosomes.hpp"
#include "readcounts.hpp"

#include <cstdint>
#include <string>

namespace tessel {

void writeSignalBigWig(const std::string& name, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                       int64_t keptReads, int32_t binSize);

void writeEnrichmentBigWig(const std::string& name, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                           const ReadCounts& control, double scale, int32_t binSize);

}  // namespace tessel
