// tesselbin: reads or binned values of a genome into one observation file per
// chromosome, with chrom.sizes and summary.tsv, in an output folder written
// whole or not at all.
#include "alignments.hpp"
#include "bincommandline.hpp"
#include "binrefusal.hpp"
#include "genome.hpp"
#include "observationfiles.hpp"
#include "readpasses.hpp"

#include "commandline.hpp"
#include "console.hpp"

#include <cstdio>
#include <new>

using namespace tessel;

namespace {

// --list-chromosomes: what chrom.sizes would hold, on standard output.
void listChromosomes(const ChromosomeList& chromosomes) {
  const std::string text = sizesText(chromosomes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw Refusal("tesselbin: unable to write standard output");
}

}  // namespace

int main(int argc, char** argv) try {
  if (const auto answer = helpOrVersion(argc, argv, "tesselbin", BinUsageText)) return sayText(*answer), 0;
  const BinCommandLine line = readBinCommandLine(argc, argv);
  keepHtslibLocal();
  if (line.listChromosomes) return listChromosomes(chromosomesOfRun(line)), 0;
  OutputFolder folder(line.outputFolder);
  const ChromosomeList chromosomes = chromosomesOfRun(line);

  RunSummary summary;
  summary.treatmentFile = line.treatment;
  summary.controlFile = line.control;
  summary.alignments = line.kind == InputKind::Alignments;
  summary.binSize = line.binSize;
  if (line.kind == InputKind::BedGraph) {
    BedGraphBins bins(chromosomes, line.binSize);
    summary.treatment = bins.add(line.treatment, false);
    if (line.control) summary.control = bins.add(*line.control, true);
    writeValueFiles(folder, chromosomes, bins, summary);
  } else {
    const FragmentLength fragment = fragmentLengthOf(line, chromosomes);
    summary.fragmentLength = {fragment.source, fragment.length};
    ReadCounts treatment(chromosomes, line.binSize, fragment.length);
    summary.treatment = countReads(line, line.treatment, chromosomes, treatment);
    ReadCounts control(chromosomes, line.binSize, fragment.length);
    double scale = 1;
    if (line.control) {
      summary.control = countReads(line, *line.control, chromosomes, control);
      scale = controlScale(line, summary.treatment, summary.control);
      summary.controlScale = {line.scaleControl ? "given" : "kept_reads", scale};
    }
    writeCountFiles(folder, chromosomes, treatment, line.control ? &control : nullptr, scale, summary);
  }
  writeSizesFile(folder, chromosomes);
  writeSummaryFile(folder, summary);
  folder.commit();
  return 0;
} catch (const Refusal& refusal) {
  return refusal.report(Channel::StandardError);
} catch (const std::bad_alloc&) {
  return Refusal("tesselbin: out of memory").report(Channel::StandardError);
}
