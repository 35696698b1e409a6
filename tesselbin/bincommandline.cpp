// Command line of tesselbin: the option table, then the rules between options.
#include "bincommandline.hpp"

#include "console.hpp"
#include "coveragetrack.hpp"
#include "options.hpp"
#include "text.hpp"
#include "threads.hpp"

#include <string_view>

namespace tessel {

namespace {

// Turns the arguments of tesselbin into a BinCommandLine that the rest of the program can rely on.
// The option table splits the arguments and answers help and version; readBinCommandLine then
// converts each value, and finally checks the rules between options, once the input kind and the
// control are known. The small methods at the end derive read options, fragment length and file
// lists from the stored fields, so that callers need not repeat the rules for replicates or
// automatic lengths.
const std::string BinUsage =
    "usage: tesselbin [options] -o DIR TREATMENT [CONTROL]\n"
    "Bins reads (BAM, CRAM or SAM; BED with --bed) or a bedGraph (--bedgraph) into one\n"
    "observation file per chromosome: DIR/<chrom>.txt, DIR/chrom.sizes, DIR/summary.tsv.\n"
    "With a CONTROL each bin holds treatment - control (--control-counts: both counts, in two files).\n"
    "  -o, --output DIR          the output folder (written whole or not at all)\n"
    "  --list-chromosomes        only print the chromosomes that would be binned (chrom.sizes), no DIR\n"
    "  --bed                     the inputs are BED intervals, one read each (strand: column 6)\n"
    "  --bedgraph                the inputs are bedGraphs of values on the bin grid\n"
    "  --coverage                the inputs are per-base coverage tracks of reads (bedGraph or bigWig):\n"
    "                            each bin holds the reads whose coverage lies there\n"
    "  --read-length N           the coverage of one read (default: the most common lone read's length)\n"
    "  --sizes FILE              chromosome names and lengths (needed with --bed, --bedgraph, --coverage)\n"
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
    "  --quiet                   no progress line on a terminal\n" +
    ThreadsOption::usage(UsageLayout::Column) + "  --help, --version\n";

// Built from BinUsage, which must stay defined above it: objects in one source file are
// initialized in the order of their definitions. An entry with true takes a value, the others are
// plain flags. An option read further down needs its entry here and its line in the usage text.
const OptionTable BinOptions("tesselbin", BinUsage,
                             {{"--output", true, "-o"},
                              {"--list-chromosomes"},
                              {"--bed"},
                              {"--bedgraph"},
                              {"--coverage"},
                              {"--read-length", true},
                              {"--sizes", true},
                              {"--reference", true},
                              {"--bin-size", true},
                              {"--chromosomes", true},
                              {"--fragment-length", true},
                              {"--paired"},
                              {"--keep-duplicates"},
                              {"--min-mapq", true},
                              {"--scale-control", true},
                              {"--exclude", true},
                              {"--bigwig", true},
                              {"--enrichment-bigwig", true},
                              {"--control-counts"},
                              {"--replicates", true},
                              {"--control-replicates", true},
                              {"--quiet"}},
                             {ThreadsOption::Entries});

// Accepts 0 but no negative number. The value is read right after the check, so this relies on
// refuseValue not returning.
double scaleNumber(const std::string& text) {
  const std::optional<double> value = decimalNumber(text);
  if (!value || *value < 0) Arguments::refuseValue("--scale-control", "a number of 0 or more", text);
  return *value;
}

// Splits a list at its commas and copies each name. An empty name is refused rather than skipped,
// so 'a,,b' is a usage error that shows the whole list.
std::vector<std::string> commaList(std::string_view option, std::string_view text) {
  std::vector<std::string> names;
  for (const std::string_view name : commaSeparated(text)) {
    if (name.empty()) throw Refusal::usage(std::string(option) + " holds an empty name: '" + shown(text) + "'");
    names.emplace_back(name);
  }
  return names;
}

}  // namespace

// Works in two passes: the first fills the fields from the options, the second refuses
// combinations that make no sense together. The second tests mostly for the presence of an option,
// not its value, because a value equal to the default, such as --min-mapq 0, could not be told
// from an absent one.
std::optional<BinCommandLine> readBinCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = BinOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  BinCommandLine line;
  line.outputFolder = given.value("--output").value_or("");
  // A missing --output leaves the folder empty too, but is judged further down, where
  // --list-chromosomes may excuse it.
  if (given.has("--output") && line.outputFolder.empty()) throw Refusal::usage("--output needs a folder name");
  line.listChromosomes = given.has("--list-chromosomes");
  line.quiet = given.has("--quiet");
  // Stays null for alignment input. Otherwise it keeps the option's name for the messages here and
  // in the --sizes check.
  const char* kindOption = nullptr;
  // The message names the two options in the order of this list, not in that of the command line:
  // --coverage --bed gives '--bed and --coverage exclude each other'.
  for (const char* option : {"--bed", "--bedgraph", "--coverage"}) {
    if (!given.has(option)) continue;
    if (kindOption) throw Refusal::usage(std::string(kindOption) + " and " + option + " exclude each other");
    kindOption = option;
  }
  if (given.has("--bed")) line.kind = InputKind::Bed;
  if (given.has("--bedgraph")) line.kind = InputKind::BedGraph;
  if (given.has("--coverage")) line.kind = InputKind::Coverage;
  line.sizesFile = given.value("--sizes");
  line.reference = given.value("--reference");
  // The lower limit of 1 matters because the bin size is used as a divisor when positions are
  // turned into bins.
  line.binSize = given.number<WholeNumber<int32_t, 1>>("--bin-size", 200);
  if (const auto names = given.value("--chromosomes")) line.chromosomes = commaList("--chromosomes", *names);
  // The word auto is caught before the number is parsed, which would refuse it. fragmentLength
  // then stays 0, the same as a given 0, so callers should ask givenFragmentLength() instead of
  // reading the field.
  if (const auto fragment = given.value("--fragment-length")) {
    line.automaticFragmentLength = *fragment == "auto";
    if (!line.automaticFragmentLength) line.fragmentLength = given.number<WholeNumber<int32_t, 0, 1000000>>("--fragment-length", 0);
  }
  line.paired = given.has("--paired");
  // The field stays empty without the option, which is how a length to be estimated is told from a
  // given one; the default of 0 passed here is never used.
  if (given.has("--read-length"))
    line.readLength = given.number<WholeNumber<int32_t, 1, MaximalReadLength>>("--read-length", 0);
  line.keepDuplicates = given.has("--keep-duplicates");
  line.minMapq = given.number<WholeNumber<int32_t, 0, 255>>("--min-mapq", 0);
  if (const auto scale = given.value("--scale-control")) line.scaleControl = scaleNumber(*scale);
  const std::optional<int> threads = ThreadsOption::given(given);
  line.threads = threads ? *threads : runThreads();

  line.excludeFile = given.value("--exclude");
  line.signalBigWig = given.value("--bigwig");
  line.enrichmentBigWig = given.value("--enrichment-bigwig");
  line.controlCounts = given.has("--control-counts");
  if (const auto files = given.value("--replicates")) line.treatmentReplicates = commaList("--replicates", *files);
  if (const auto files = given.value("--control-replicates"))
    line.controlReplicates = commaList("--control-replicates", *files);
  // The two checks together make the folder and --list-chromosomes exact alternatives: giving both
  // is refused, and so is giving neither.
  if (line.listChromosomes && given.has("--output")) throw Refusal::usage("--list-chromosomes writes no output folder: leave out -o");
  if (line.outputFolder.empty() && !line.listChromosomes) throw Refusal::usage("no output folder: give -o DIR");
  const std::vector<std::string>& inputs = given.positional();
  if (inputs.empty() || inputs.size() > 2)
    throw Refusal::usage("expected TREATMENT and an optional CONTROL, got " + std::to_string(inputs.size()) + " inputs");
  line.treatment = inputs[0];
  if (inputs.size() == 2) line.control = inputs[1];

  // kindOption cannot be null here, since a kind other than Alignments is set only by one of the
  // three options that also set it.
  if (line.kind != InputKind::Alignments && !line.sizesFile) throw Refusal::usage(std::string(kindOption) + " needs --sizes FILE");
  // These options would have no effect on other kinds of input, so they are refused instead of
  // being silently ignored.
  for (const char* option : {"--paired", "--keep-duplicates", "--min-mapq", "--reference"})
    if (line.kind != InputKind::Alignments && given.has(option))
      throw Refusal::usage(std::string(option) + " applies to alignment input only");
  // A bedGraph already holds values per bin, so nothing that places, scales or pools reads can
  // apply. A CONTROL remains allowed and is subtracted bin by bin.
  if (line.kind == InputKind::BedGraph)
    for (const char* option : {"--fragment-length", "--scale-control", "--exclude", "--bigwig", "--enrichment-bigwig",
                               "--control-counts", "--replicates", "--control-replicates"})
      if (given.has(option)) throw Refusal::usage(std::string(option) + " applies to reads, not to --bedgraph");
  // A coverage track is its reads: it takes a control's, scaled or apart, but
  // not the options of reads themselves.
  if (line.kind == InputKind::Coverage)
    for (const char* option : {"--fragment-length", "--exclude", "--bigwig", "--enrichment-bigwig", "--replicates",
                               "--control-replicates"})
      if (given.has(option)) throw Refusal::usage(std::string(option) + " applies to reads, not to --coverage");
  if (given.has("--read-length") && line.kind != InputKind::Coverage)
    throw Refusal::usage("--read-length applies to a coverage track (--coverage)");
  // Presence alone counts, so --paired with --fragment-length 0 is refused as well, although 0 is
  // the default.
  if (line.paired && given.has("--fragment-length"))
    throw Refusal::usage("--fragment-length applies to single reads; --paired takes each fragment from its pair");
  if (given.has("--scale-control") && !line.control) throw Refusal::usage("--scale-control needs a CONTROL");
  if (given.has("--enrichment-bigwig") && !line.control) throw Refusal::usage("--enrichment-bigwig needs a CONTROL");
  if (line.controlCounts && !line.control) throw Refusal::usage("--control-counts needs a CONTROL");
  // controlFiles() returns nothing without a CONTROL, so the replicates would otherwise be dropped
  // without a word.
  if (!line.controlReplicates.empty() && !line.control) throw Refusal::usage("--control-replicates needs a CONTROL");
  return line;
}

// The values are matched to the fields of ReadOptions by position, so a change in the order of
// those fields has to be followed here.
ReadOptions BinCommandLine::readOptions(int fileThreads) const {
  return {kind == InputKind::Bed, reference, paired, keepDuplicates, minMapq, fileThreads};
}

// Nothing and 0 differ: 0 is a real setting that counts a read at its 5' end, while nothing asks
// for the length to be found automatically.
std::optional<int32_t> BinCommandLine::givenFragmentLength() const {
  if (automaticFragmentLength) return std::nullopt;
  return fragmentLength;
}

// TREATMENT a.bam with --replicates b.bam,c.bam gives a.bam, b.bam, c.bam. Repeated names are
// kept, so a file named twice is listed twice.
std::vector<std::string> BinCommandLine::treatmentFiles() const {
  std::vector<std::string> files{treatment};
  files.insert(files.end(), treatmentReplicates.begin(), treatmentReplicates.end());
  return files;
}

// An empty list means that there is no control; otherwise the list holds at least the CONTROL
// itself.
std::vector<std::string> BinCommandLine::controlFiles() const {
  if (!control) return {};
  std::vector<std::string> files{*control};
  files.insert(files.end(), controlReplicates.begin(), controlReplicates.end());
  return files;
}

}  // namespace tessel
