// The files of the output folder: one observation file per binned chromosome
// (bin<TAB>value, nonzero bins only, in bin order; empty when it has none),
// chrom.sizes and summary.tsv.
#pragma once

#include "bedgraphbins.hpp"
#include "outputfolder.hpp"
#include "readcounts.hpp"
#include "summary.hpp"

namespace tessel {

// treatment - round(control x scale) per bin; without a control, the counts.
void writeCountFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                     const ReadCounts* control, double scale, RunSummary& summary);
// The control's counts as they are, unscaled, in DIR/<chrom>.control.txt.
void writeControlCountFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const ReadCounts& control,
                            RunSummary& summary);
// The exact values of the bins, as exact decimal text.
void writeValueFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const BedGraphBins& bins,
                     RunSummary& summary);
// chrom.sizes: the binned chromosomes (sizesText, files/chromosomes).
void writeSizesFile(const OutputFolder& folder, const ChromosomeList& chromosomes);
void writeSummaryFile(const OutputFolder& folder, const RunSummary& summary);
// excluded.bed: the bins that --exclude regions touch, as BED.
void writeExcludedBins(const OutputFolder& folder, const std::string& text);

}  // namespace tessel
