// tesselbin: reads or binned values of a genome into one observation file per
// chromosome, with chrom.sizes and summary.tsv, in an output folder written
// whole or not at all.
#include "alignments.hpp"
#include "bincommandline.hpp"
#include "console.hpp"
#include "coveragetrack.hpp"
#include "refusal.hpp"
#include "genome.hpp"
#include "observationfiles.hpp"
#include "readpasses.hpp"
#include "runfiles.hpp"
#include "samplecounts.hpp"
#include "signaltracks.hpp"
#include "threads.hpp"
#include "unfinished.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <vector>
#include <new>

using namespace tessel;

namespace {

// --list-chromosomes: what chrom.sizes would hold, on standard output.
void listChromosomes(const ChromosomeList& chromosomes) {
  writeData(sizesText(chromosomes));
}

// A bedGraph of values on the bin grid (and its control's), bin by bin.
void binValues(const BinCommandLine& line, const ChromosomeList& chromosomes, OutputFolder& folder,
               RunSummary& summary) {
  BedGraphBins bins(chromosomes, line.binSize);
  summary.treatment = bins.add(line.treatment, false);
  if (line.control) summary.control = bins.add(*line.control, true);
  writeValueFiles(folder, chromosomes, bins, summary);
}

// Coverage tracks: each turned back into reads by its read length, the
// reads of each bin counted.
void binCoverage(const BinCommandLine& line, const ChromosomeList& chromosomes, OutputFolder& folder,
                 RunSummary& summary) {
  const Exclusions none;
  const CoverageReads treatment = readCoverage(line.treatment, chromosomes, line.binSize, line.readLength, none);
  summary.treatment = treatment.tally;
  summary.readLength = treatment.length;
  if (!line.control) {
    writeCountFiles(folder, chromosomes, treatment.counts, nullptr, 1, summary);
  } else {
    const CoverageReads control = readCoverage(*line.control, chromosomes, line.binSize, line.readLength, none);
    summary.control = control.tally;
    summary.controlReadLength = control.length;
    if (line.controlCounts) {
      writeCountFiles(folder, chromosomes, treatment.counts, nullptr, 1, summary);
      writeControlCountFiles(folder, chromosomes, control.counts, summary);
    } else {
      const double scale = controlScale(line.scaleControl, *line.control, treatment.reads, control.reads);
      summary.controlScale = {line.scaleControl ? "given" : "counted_reads", scale};
      writeCountFiles(folder, chromosomes, treatment.counts, &control.counts, scale, summary);
    }
  }
}

// Reads: counted over all the files of the run, then the observation files
// and the read tracks asked for.
void binReads(const BinCommandLine& line, const ChromosomeList& chromosomes, OutputFolder& folder, RunSummary& summary,
              BigWigFile* signalTrack, BigWigFile* enrichmentTrack) {
  const Exclusions exclusions = line.excludeFile ? Exclusions(*line.excludeFile, chromosomes) : Exclusions();
  summary.excludeFile = line.excludeFile;
  SampleCounts counted = countSampleFiles({line.treatmentFiles(), line.controlFiles()}, line.readOptions(line.threads),
                                          line.quiet, chromosomes, line.binSize, exclusions, line.givenFragmentLength());
  summary.fragmentLength = {counted.fragment.source, counted.fragment.length};
  const ReadCounts& treatment = counted.treatment;
  const ReadCounts& control = counted.control;
  summary.treatmentParts = std::move(counted.tallies.treatment);
  summary.controlParts = std::move(counted.tallies.control);
  summary.treatment = pooled(summary.treatmentParts);
  double scale = 1;
  if (line.control) {
    summary.control = pooled(summary.controlParts);
    scale = controlScale(line.scaleControl, *line.control, summary.treatment.kept, summary.control.kept);
    summary.controlScale = {line.scaleControl ? "given" : "kept_reads", scale};
  }
  // The observation files (written on one thread) and each read track (its
  // sections compressed on the run's threads) side by side.
  const int64_t keptReads = summary.treatment.kept;
  std::vector<std::function<void()>> writes;
  writes.emplace_back([&] {
    if (line.controlCounts) {
      writeCountFiles(folder, chromosomes, treatment, nullptr, 1, summary);
      writeControlCountFiles(folder, chromosomes, control, summary);
    } else {
      writeCountFiles(folder, chromosomes, treatment, line.control ? &control : nullptr, scale, summary);
    }
    if (line.excludeFile) writeExcludedBins(folder, exclusions.binsText(chromosomes, line.binSize));
  });
  if (signalTrack != nullptr)
    writes.emplace_back([&] { writeSignalBigWig(*signalTrack, chromosomes, treatment, keptReads, line.binSize); });
  if (enrichmentTrack != nullptr)
    writes.emplace_back(
        [&] { writeEnrichmentBigWig(*enrichmentTrack, chromosomes, treatment, control, scale, line.binSize); });
  // On a full disk each may fail: the first of them is told, whichever failed first.
  std::vector<std::exception_ptr> failed(writes.size());
  forEachPart(line.threads, static_cast<int64_t>(writes.size()), [&](int64_t k) {
    try {
      writes[static_cast<size_t>(k)]();
    } catch (...) {
      failed[static_cast<size_t>(k)] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  removeUnfinishedOnSignals();
  const std::optional<BinCommandLine> given = readBinCommandLine(argc, argv);
  if (!given) return exitStatus("tesselbin", 0);
  const BinCommandLine& line = *given;
  keepHtslibLocal();
  checkFilesOfRun(line);
  if (line.listChromosomes) return listChromosomes(chromosomesOfRun(line)), exitStatus("tesselbin", 0);
  OutputFolder folder(line.outputFolder);
  const ChromosomeList chromosomes = chromosomesOfRun(line);
  // Every output is made before the reads are counted, and put in place only
  // once all are complete.
  std::unique_ptr<BigWigFile> signalTrack, enrichmentTrack;
  if (line.signalBigWig) signalTrack = trackFile(*line.signalBigWig, chromosomes, line.binSize, line.threads);
  if (line.enrichmentBigWig) enrichmentTrack = trackFile(*line.enrichmentBigWig, chromosomes, line.binSize, line.threads);

  RunSummary summary;
  summary.treatmentFile = line.treatment;
  summary.controlFile = line.control;
  summary.alignments = line.kind == InputKind::Alignments;
  summary.reads = line.kind != InputKind::BedGraph && line.kind != InputKind::Coverage;
  summary.binSize = line.binSize;
  for (size_t i = 0; i < chromosomes.all().size(); ++i)
    if (chromosomes.leftOut(static_cast<int32_t>(i))) summary.leftOut.push_back(chromosomes.all()[i].name);
  if (line.kind == InputKind::BedGraph)
    binValues(line, chromosomes, folder, summary);
  else if (line.kind == InputKind::Coverage)
    binCoverage(line, chromosomes, folder, summary);
  else
    binReads(line, chromosomes, folder, summary, signalTrack.get(), enrichmentTrack.get());
  writeSizesFile(folder, chromosomes);
  writeSummaryFile(folder, summary);
  const SignalsWait placing;  // a signal finds every output in place or none
  folder.commit();
  for (BigWigFile* track : {signalTrack.get(), enrichmentTrack.get()})
    if (track != nullptr) track->place();
  return exitStatus("tesselbin", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselbin");
} catch (const std::bad_alloc&) {
  return Refusal("out of memory").reportFor("tesselbin");
}
