// tesseldomain's command line from the option table.
#include "domaincommandline.hpp"

#include "console.hpp"
#include "options.hpp"
#include "runfileset.hpp"

#include <unistd.h>

#include <string_view>

namespace tessel {

namespace {

// Must stay above DomainOptions: both are built at start-up in the order they stand, and the table
// is made from this text.
const std::string DomainUsage =
    "usage: tesseldomain [options] PARAMETERS DIR CHROM RESULT\n"
    "       tesseldomain [options] --batch FILE PARAMETERS DIR\n"
    "Marks the foreground domains of one chromosome of a folder of tesselbin with the domain model\n"
    "(negative binomial counts around a background level from the control or the treatment).\n"
    "\tPARAMETERS: the domain model's parameter file (tesselfit domain writes it),\n"
    "\tDIR: a folder of tesselbin: DIR/CHROM.txt, with a control DIR/CHROM.control.txt\n"
    "\t     (tesselbin --control-counts), and DIR/excluded.bed when it has one,\n"
    "\tCHROM: the chromosome,\n"
    "\tRESULT: the result file (bin, state, foreground probability, count).\n"
    "options:\n" +
    usageLine(UsageLayout::Colon, "--posterior", ChainRunOptions::PosteriorUsage) +
    usageLine(UsageLayout::Colon, "--seed N", ChainRunOptions::seedUsage("the sampled path's generator")) +
    usageLine(UsageLayout::Colon, "--regions FILE", ChainRunOptions::RegionsUsage) +
    usageLine(UsageLayout::Colon, "--paths K", ChainRunOptions::pathsUsage("; needs --regions\n\t     or --batch")) +
    usageLine(UsageLayout::Colon, "--region-probability holds|all",
              "a region's P: that it holds foreground, some bin of it, or that all of it is\n"
              "\t     (default all; the model with correlated noise takes holds only)") +
    usageLine(UsageLayout::Colon, "--batch FILE",
              "many chromosomes of DIR, one a line: CHROM, RESULT [, region file], tab-separated,\n"
              "\t     each run as a run of its own; the parameters and the folder are read once") +
    ThreadsOption::usage(UsageLayout::Colon) + "\t--help, --version; -- ends the options.\n";

constexpr std::string_view RegionProbabilityOption = "--region-probability";

// Only --region-probability is the program's own; the other entries come from the shared groups,
// whose readers take them out of the same Arguments in readDomainCommandLine.
const OptionTable DomainOptions("tesseldomain", DomainUsage, {{RegionProbabilityOption, true}},
                                {ChainRunOptions::Entries, ThreadsOption::Entries, BatchOption::Entries});

// Nothing is kept apart from an explicit "all": main refuses the explicit value for the model with
// correlated noise, but lets that model run when the option is not given.
std::optional<RegionProbabilityKind> regionProbabilityOf(const Arguments& given) {
  const std::optional<std::string> value = given.value(RegionProbabilityOption);
  if (!value) return std::nullopt;
  if (*value == "all") return RegionProbabilityKind::All;
  if (*value == "holds") return RegionProbabilityKind::Holds;
  // No return follows, so refuseValue must throw.
  Arguments::refuseValue(RegionProbabilityOption, "holds or all", *value);
}

}  // namespace

std::optional<DomainCommandLine> readDomainCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = DomainOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  DomainCommandLine line;
  line.chain = ChainRunOptions::from(given);
  line.threads = ThreadsOption::given(given);
  line.batchFile = BatchOption::given(given);
  line.regionProbability = regionProbabilityOf(given);
  const std::vector<std::string>& positional = given.positional();
  // A batch names chromosomes, results and region files itself, so just the parameter file and the
  // folder remain as arguments.
  if (line.batchFile) {
    // One region file for the whole command line would be shared by every chromosome.
    if (line.chain.regionFile)
      throw Refusal::usage("--regions is the batch file's third column, not an option with --batch");
    if (positional.size() != 2)
      throw Refusal::usage("--batch FILE needs a parameter file and a folder of tesselbin after the options, got " +
                           std::to_string(positional.size()) + " arguments");
    line.parameterFile = positional[0];
    line.folder = positional[1];
    // Returns before the check of --paths below: with --batch, --paths may stand without
    // --regions, as the region files are in the list.
    return line;
  }
  line.chain.requireRegionsForPaths(false);
  if (positional.size() != 4)
    throw Refusal::usage("a parameter file, a folder of tesselbin, a chromosome and a result file are needed, got " +
                         std::to_string(positional.size()) + " arguments");
  line.parameterFile = positional[0];
  line.folder = positional[1];
  line.chromosome = positional[2];
  line.resultFile = positional[3];
  return line;
}

namespace {

// An output over an input would destroy it before the run reads it (or a
// later run, of the batch or not); two outputs on one file would keep one.
// The folder's files are known by their names (it may hold hundreds of
// thousands): an output is one of them when it lies in the folder, links
// resolved, under one of their names.
void requireOutputsOfTheirOwn(const DomainCommandLine& line, const BinFolder& folder,
                              const std::vector<ChromosomeRun>& runs) {
  // Inputs are entered first, so that every output is held against them and against the outputs
  // before it.
  RunFileSet files;
  files.input({line.parameterFile, "parameter file"});
  if (line.batchFile) files.input({*line.batchFile, "batch file"});
  const std::optional<std::string> folderPlace = files.resolvedFolder(folder.folder);
  // Throws in both cases: a batch is refused at the line that names the output, a single run by
  // the output's own name.
  const auto refuse = [&](const RunFileSet::Clash& clash) {
    if (line.batchFile) throw Refusal::atLine(*line.batchFile, clash.output.line, clashWords(clash, true));
    throw Refusal::about(clash.output.name, clashWords(clash, false));
  };
  const auto output = [&](RunFileSet::File file) {
    // The folder's own names are tested first and apart from the set. With chr1 in the folder's
    // list, a RESULT of DIR/chr1.txt is refused here as that chromosome's counts, even when
    // reached through a linked folder.
    if (const std::optional<FilePlace> place = files.placeOf(file.name); place && place->folder == folderPlace)
      if (const std::optional<std::string> role = folderFileRole(folder, place->name)) {
        const std::string name = folder.file(place->name);
        // Refused whether or not the file exists now, as for a folder without excluded.bed; access
        // only records in the clash which it is.
        refuse({file, {name, *role}, true, ::access(name.c_str(), F_OK) == 0});
      }
    // The file is moved from only here, after its last use above; an output that passes counts
    // against the later ones.
    if (const std::optional<RunFileSet::Clash> clash = files.output(std::move(file))) refuse(*clash);
  };
  for (const ChromosomeRun& run : runs) {
    output({run.resultFile, "result file", run.line});
    if (run.regionFile) output({*run.regionFile, "region file", run.line});
  }
}

}  // namespace

// A single run becomes a list of one, so main treats both forms alike. Its chromosome is not
// looked up here, while a batch's names are read against the folder's list; main looks up each
// name before the first run.
std::vector<ChromosomeRun> domainRunsOf(const DomainCommandLine& line, const BinFolder& folder) {
  std::vector<ChromosomeRun> runs = line.batchFile ? readChromosomeRuns(*line.batchFile, &folder.chromosomes)
                                                   : std::vector<ChromosomeRun>{{line.chromosome, line.resultFile,
                                                                                 line.chain.regionFile}};
  // Checked for the whole list before returning, so no run starts when a later line clashes.
  requireOutputsOfTheirOwn(line, folder, runs);
  return runs;
}

}  // namespace tessel
