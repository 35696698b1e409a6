// Command line: options, file names as given, sizes converted like atoi and
// then checked.
#include "commandline.hpp"

#include "batchfile.hpp"
#include "chromosomes.hpp"
#include "console.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "runfileset.hpp"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace tessel {

// The test is for exactly one argument, so --help beside anything else gives nullopt and the
// arguments go on to the ordinary reading.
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

// The groups here are the ones readOptions takes apart; an option added to the table has no effect
// until it is taken up there as well.
const OptionTable ProgramOptions =
    OptionTable::leading({ChainRunOptions::Entries, ChromosomeOption, BatchOption::Entries});

// The options before the positional arguments, and the rules between them.
CommandLine readOptions(const Arguments& given) {
  CommandLine line;
  // This flag decides whether requireOutputsOfTheirOwn compares the files at all.
  line.optionsGiven = given.anyOption();
  line.chain = ChainRunOptions::from(given);
  line.batchFile = BatchOption::given(given);
  const std::optional<std::string> chromosome = given.value("--chrom");
  // Goes through each --chrom given, not just the one that value() returns, so a bad name is
  // refused even where the option is repeated.
  for (const std::string& name : given.values("--chrom"))
    if (!isChromosomeName(name)) throw Refusal(invalidChromosomeNameLine(name));
  if (chromosome) line.chromosome = *chromosome;
  // Comes before the check that --chrom needs --regions, so --batch with --chrom gets the refusal
  // that points to the batch file's columns. In a batch each run takes both values from its own
  // line.
  if (line.batchFile && (line.chain.regionFile || chromosome))
    throw Refusal("--regions and --chrom are the batch file's columns, not options with --batch");
  // The flag says that there is a batch file, whose lines can name region files although
  // chain.regionFile is empty at this point.
  line.chain.requireRegionsForPaths(line.batchFile.has_value());
  if (chromosome && !line.chain.regionFile) throw Refusal("--chrom needs --regions");
  return line;
}

// The outputs of the runs must be files of their own: no input, which they
// would replace, and not one file twice. A run without options is as it has
// always been: its result file is opened only once its inputs are read.
void requireOutputsOfTheirOwn(const CommandLine& given, const std::vector<CommandLine>& runs,
                              const std::vector<int64_t>& lines) {
  if (!given.optionsGiven) return;
  RunFileSet files;
  files.input({given.parameterFile, "parameter file"});
  if (given.batchFile) files.input({*given.batchFile, "batch file"});
  for (size_t k = 0; k < runs.size(); ++k) files.input({runs[k].observationFile, "observation file", lines[k]});
  for (size_t k = 0; k < runs.size(); ++k) {
    std::optional<RunFileSet::Clash> clash = files.output({runs[k].resultFile, "result file", lines[k]});
    // The region file is entered after its run's result file, so one run naming the same file for
    // both clashes here.
    if (!clash && runs[k].chain.regionFile) clash = files.output({*runs[k].chain.regionFile, "region file", lines[k]});
    if (!clash) continue;
    if (given.batchFile) throw batchLineRefusal(*given.batchFile, lines[k], clashWords(*clash, true), ExitResultFile);
    std::string role = clash->output.role;
    // Makes "result file" into "Result file" at the start of the sentence. The cast is needed
    // because toupper is undefined for negative char values.
    role.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(role.front())));
    throw Refusal("ERROR: " + role + " " + shown(clash->output.name) + " is the same file as the " + clash->other.role +
                      " " + shown(clash->other.name),
                  ExitResultFile);
  }
}

int32_t chromosomeSizeOf(const char* text) {
  const std::optional<int32_t> chromosomeSize = positiveInteger(text);
  if (!chromosomeSize) throw Refusal("Invalid chromosome size " + shown(text));
  return *chromosomeSize;
}

}  // namespace

// Options are read first because --batch decides how many positional arguments are needed, two or
// five; the counts are lower bounds. With a batch file the observation file, result file and
// chromosome size stay unset until runsOf fills them in for each run.
CommandLine readCommandLine(int argc, char** argv) {
  const Arguments given = *ProgramOptions.read(argc, argv);
  CommandLine line = readOptions(given);
  const std::vector<std::string>& positional = given.positional();
  if (line.batchFile) {
    // The runs come from the batch file: the parameter file and the bin size stay.
    if (positional.size() < 2) throw Refusal("--batch FILE needs the parameter file and the bin size after the options");
    line.parameterFile = positional[0];
    line.binSize = readBinSize(positional[1].c_str());
    // The outputs are not known yet, so their check waits for runsOf.
    return line;
  }
  if (positional.size() < 5) throw Refusal::text(UsageText, ExitRefused);
  line.observationFile = positional[0];
  line.parameterFile = positional[1];
  line.resultFile = positional[2];
  line.binSize = readBinSize(positional[3].c_str());
  line.chromosomeSize = chromosomeSizeOf(positional[4].c_str());
  requireOutputsOfTheirOwn(line, {line}, {0});
  return line;
}

// A single run comes back as it is, its outputs already checked by readCommandLine. A batch is
// read to its end before anything is returned, so one bad line refuses the whole batch.
std::vector<CommandLine> runsOf(const CommandLine& line) {
  if (!line.batchFile) return {line};
  const std::string& name = *line.batchFile;
  std::vector<CommandLine> runs;
  std::vector<int64_t> lines;
  BatchFile file(name, "Error opening batch file " + shown(name));
  for (BatchLine batch; file.next(batch);) {
    // Four fields would be a region file without the chromosome name its lines need.
    if (batch.count != 3 && batch.count != 5) throw file.refusal("not three or five tab-separated fields");
    const std::string_view* fields = batch.fields;
    // The copy brings the parameter file, the bin size and the chain options shared by the batch.
    // Clearing batchFile makes it a single run, which runsOf would return unchanged.
    CommandLine run = line;
    run.batchFile.reset();
    run.observationFile = std::string(fields[0]);
    run.resultFile = std::string(fields[1]);
    // A string_view need not end in a null character, so the field is copied to a string first.
    // chromosomeSizeOf is not used because its refusal would not name the batch line.
    const std::optional<int32_t> chromosomeSize = positiveInteger(std::string(fields[2]).c_str());
    if (!chromosomeSize) throw file.refusal("invalid chromosome size " + shown(fields[2]));
    run.chromosomeSize = *chromosomeSize;
    // With three fields the run has no region file, as readOptions refuses --regions beside
    // --batch, and keeps the default name "chrom".
    if (batch.count == 5) {
      if (!isChromosomeName(fields[4])) throw file.refusal("invalid chromosome name \"" + shown(fields[4]) + "\"");
      run.chain.regionFile = std::string(fields[3]);
      run.chromosome = std::string(fields[4]);
    }
    runs.push_back(std::move(run));
    lines.push_back(file.lineNumber());
  }
  // Done after the loop because an output can clash with a file named on a later line.
  requireOutputsOfTheirOwn(line, runs, lines);
  return runs;
}

}  // namespace tessel
