// The reads themselves as bigWig tracks, beside the observation files: the
// treatment's signal in counts per million kept reads, and with a control its
// enrichment, log2((treatment + 1) / (control x scale + 1)), the pseudocount
// of one read keeping bins without reads finite. Every bin of every binned
// chromosome has its value (fixedStep sections), the last one clipped to the
// chromosome's end.
#pragma once

#include "bigwigfile.hpp"
#include "chromosomes.hpp"
#include "readcounts.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace tessel {

// The file of a track with the binned chromosomes, made before the reads are
// counted, so that a name that cannot be written is refused before the long
// pass; its sections compressed on threads. Throws the refusal of a
// chromosome beyond bigWig's 32-bit positions.
std::unique_ptr<BigWigFile> trackFile(const std::string& name, const ChromosomeList& chromosomes, int32_t binSize,
                                      int threads);

// Each writes its track and finishes the file; the caller puts it in place
// (BigWigFile::place) with the run's other outputs.
void writeSignalBigWig(BigWigFile& file, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                       int64_t keptReads, int32_t binSize);

void writeEnrichmentBigWig(BigWigFile& file, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                           const ReadCounts& control, double scale, int32_t binSize);

}  // namespace tessel
