// The command line of tesselbin: tesselbin [options] -o DIR TREATMENT [CONTROL].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

inline constexpr const char* BinUsageText =
    "usage: tesselbin [options] -o DIR TREATMENT [CONTROL]\n"
    "Bins reads (BAM, CRAM or SAM; BED with --bed) or a bedGraph (--bedgraph) into one\n"
    "observation file per chromosome: DIR/<chrom>.txt, DIR/chrom.sizes, DIR/summary.tsv.\n"
    "With a CONTROL each bin holds treatment - control (--control-counts: both counts, in two files).\n"
    "  -o, --output DIR          the output folder (written whole or not at all)\n"
    "  --list-chromosomes        only print the chromosomes that would be binned (chrom.sizes), no DIR\n"
    "  --bed                     the inputs are BED intervals, one read each (strand: column 6)\n"
    "  --bedgraph                the inputs are bedGraphs of values on the bin grid\n"
    "  --sizes FILE              chromosome names and lengths (needed with --bed and --bedgraph)\n"
    "  --reference FASTA         the reference of a CRAM file\n"
    "  --bin-size N              bin size in positions (default 200)\n"
    "  --chromosomes a,b,...     only these chromosomes (default: all)\n"
    "  --fragment-length N|auto  each read counts at its fragment's centre (default 0: its 5' end)\n"
    "  --paired                  each properly paired fragment counts once, at its centre\n"
    "  --keep-duplicates         keep records flagged as duplicates\n"
    "  --min-mapq N              drop records whose mapping quality is below N (default 0)\n"
    "  --scale-control NUMBER    control scale (default: kept treatment / kept control reads)\n"
    "  --control-counts          with a CONTROL, DIR/<chrom>.txt holds the treatment's counts and\n"
    "                            DIR/<chrom>.control.txt the control's, unscaled (the input of tesseldomain)\n"
    "  --replicates A,B,...      further treatment files, pooled with TREATMENT (names without commas)\n"
    "  --control-replicates A,B  further control files, pooled with CONTROL\n"
    "  --exclude BED             drop reads counted in these regions (a blacklist); DIR/excluded.bed lists their bins\n"
    "  --bigwig FILE             the treatment's reads per bin as counts per million kept reads, a bigWig\n"
    "  --enrichment-bigwig FILE  log2((treatment + 1) / (control x scale + 1)) per bin, a bigWig (needs CONTROL)\n"
    "  --quiet                   no progress line on a terminal\n"
    "  --threads N               decompression threads (default: the cores, at most 8, or TESSEL_THREADS)\n"
    "  --help, --version\n";

enum class InputKind { Alignments, Bed, BedGraph };

struct BinCommandLine {
  std::string outputFolder;
  std::string treatment;
  std::optional<std::string> control;
  std::vector<std::string> treatmentReplicates;  // pooled with the treatment
  std::vector<std::string> controlReplicates;    // pooled with the control
  bool controlCounts = false;  // the control's counts in files of their own, not subtracted
  InputKind kind = InputKind::Alignments;
  std::optional<std::string> sizesFile;
  std::optional<std::string> reference;
  int32_t binSize = 200;
  std::optional<std::vector<std::string>> chromosomes;
  bool automaticFragmentLength = false;
  int32_t fragmentLength = 0;
  bool paired = false;
  bool keepDuplicates = false;
  int32_t minMapq = 0;
  std::optional<double> scaleControl;
  int threads = 1;
  std::optional<std::string> excludeFile;
  std::optional<std::string> signalBigWig;
  std::optional<std::string> enrichmentBigWig;
  bool listChromosomes = false;
  bool quiet = false;  // no progress line, even on a terminal

  // The treatment's files, then the control's: the first given, then its replicates.
  std::vector<std::string> treatmentFiles() const;
  std::vector<std::string> controlFiles() const;
};

// Reads the arguments; nothing when --help or --version was answered. A
// command line that cannot be run is refused as a usage error naming the
// argument.
std::optional<BinCommandLine> readBinCommandLine(int argc, char** argv);

}  // namespace tessel
