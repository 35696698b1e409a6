// Command line: options, file names as given, sizes converted like atoi and
// then checked.
#include "commandline.hpp"

#include "batchfile.hpp"
#include "chromosomes.hpp"
#include "console.hpp"
#include "numbers.hpp"
#include "takenfile.hpp"
#include "refusal.hpp"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace tessel {

std::optional<std::string> helpOrVersion(int argc, char** argv, const char* program, const char* usage) {
  if (argc != 2) return std::nullopt;
  if (std::string_view(argv[1]) == "--help") return std::string(usage);
  if (std::string_view(argv[1]) == "--version") return std::string(program) + " " + TESSEL_VERSION + "\n";
  return std::nullopt;
}

int32_t readBinSize(const char* text) {
  std::optional<int32_t> binSize = positiveInteger(text);
  if (!binSize) throw Refusal("Invalid bin size " + shown(text));
  return *binSize;
}

std::string invalidChromosomeNameLine(std::string_view name) {
  return "Invalid chromosome name \"" + shown(name) + "\"";
}

std::string helpText() {
  return std::string(UsageText) + "Options, before the five arguments (-- ends them):\n" +
         usageLine(UsageLayout::Tab, "--posterior", ChainRunOptions::PosteriorUsage) +
         usageLine(UsageLayout::Tab, "--seed N", ChainRunOptions::seedUsage("the generator")) +
         usageLine(UsageLayout::Tab, "--regions FILE", ChainRunOptions::RegionsUsage) +
         usageLine(UsageLayout::Tab, "--chrom NAME", "the chromosome name of the region lines (default chrom)") +
         usageLine(UsageLayout::Tab, "--paths K", ChainRunOptions::pathsUsage("")) +
         usageLine(UsageLayout::Tab, "--batch FILE",
                   "many chromosomes in one run, one a line: observations, result, chromosome size\n"
                   "\t\t[, region file, chromosome name], tab-separated; then only the parameter file and the bin\n"
                   "\t\tsize follow the options");
}

namespace {

constexpr std::array<Option, 1> ChromosomeOption{{{"--chrom", true}}};

const OptionTable ProgramOptions =
    OptionTable::leading({ChainRunOptions::Entries, ChromosomeOption, BatchOption::Entries});

// The options before the positional arguments, and the rules between them.
CommandLine readOptions(const Arguments& given) {
  CommandLine line;
  line.chain = ChainRunOptions::from(given);
  line.batchFile = BatchOption::given(given);
  const std::optional<std::string> chromosome = given.value("--chrom");
  if (chromosome) {
    if (!isChromosomeName(*chromosome)) throw Refusal(invalidChromosomeNameLine(*chromosome));
    line.chromosome = *chromosome;
  }
  if (line.batchFile && (line.chain.regionFile || chromosome))
    throw Refusal("--regions and --chrom are the batch file's columns, not options with --batch");
  line.chain.requireRegionsForPaths(line.batchFile.has_value());
  if (chromosome && !line.chain.regionFile) throw Refusal("--chrom needs --regions");
  return line;
}

}  // namespace

namespace {

// Written beside the result file, the region file must be a file of its own:
// neither the result file nor an input (compared as files, not names).
void requireRegionFileOfItsOwn(const CommandLine& line) {
  if (!line.chain.regionFile) return;
  const std::string& regions = *line.chain.regionFile;
  for (const auto& [kind, name] : {std::pair<const char*, const std::string*>{"result file", &line.resultFile},
                                   {"observation file", &line.observationFile},
                                   {"parameter file", &line.parameterFile}})
    if (sameFile(regions, *name))
      throw Refusal("ERROR: Region file " + shown(regions) + " is the same file as the " + kind + " " + shown(*name),
                    ExitResultFile);
}

int32_t chromosomeSizeOf(const char* text) {
  const std::optional<int32_t> chromosomeSize = positiveInteger(text);
  if (!chromosomeSize) throw Refusal("Invalid chromosome size " + shown(text));
  return *chromosomeSize;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv) {
  const Arguments given = *ProgramOptions.read(argc, argv);
  CommandLine line = readOptions(given);
  const std::vector<std::string>& positional = given.positional();
  if (line.batchFile) {
    // The runs come from the batch file: the parameter file and the bin size stay.
    if (positional.size() < 2) throw Refusal("--batch FILE needs the parameter file and the bin size after the options");
    line.parameterFile = positional[0];
    line.binSize = readBinSize(positional[1].c_str());
    return line;
  }
  if (positional.size() < 5) throw Refusal::text(UsageText, ExitRefused);
  line.observationFile = positional[0];
  line.parameterFile = positional[1];
  line.resultFile = positional[2];
  line.binSize = readBinSize(positional[3].c_str());
  line.chromosomeSize = chromosomeSizeOf(positional[4].c_str());
  requireRegionFileOfItsOwn(line);
  return line;
}

std::vector<CommandLine> runsOf(const CommandLine& line) {
  if (!line.batchFile) return {line};
  const std::string& name = *line.batchFile;
  std::vector<CommandLine> runs;
  BatchFile file(name, "Error opening batch file " + shown(name));
  for (BatchLine batch; file.next(batch);) {
    if (batch.count != 3 && batch.count != 5) throw file.refusal("not three or five tab-separated fields");
    const std::string_view* fields = batch.fields;
    CommandLine run = line;
    run.batchFile.reset();
    run.observationFile = std::string(fields[0]);
    run.resultFile = std::string(fields[1]);
    run.chromosomeSize = chromosomeSizeOf(std::string(fields[2]).c_str());
    if (batch.count == 5) {
      if (!isChromosomeName(fields[4])) throw Refusal(invalidChromosomeNameLine(fields[4]));
      run.chain.regionFile = std::string(fields[3]);
      run.chromosome = std::string(fields[4]);
    }
    requireRegionFileOfItsOwn(run);
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace tessel
