// Command line: options, file names as given, sizes converted like atoi and
// then checked.
#include "commandline.hpp"

#include "batchfile.hpp"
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

namespace {

// The options before the positional arguments; returns the index of the first
// positional argument.
int readOptions(int argc, char** argv, CommandLine& line) {
  bool chromosomeGiven = false, pathsGiven = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--posterior") {
      line.posterior = true;
      continue;
    }
    if (option != "--seed" && option != "--regions" && option != "--chrom" && option != "--paths" &&
        option != "--batch")
      break;
    if (i + 1 == argc) throw Refusal("Option " + std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    if (option == "--seed") {
      const std::optional<uint32_t> seed = WholeNumber<uint32_t>::parse(value);
      if (!seed) throw Refusal("Invalid seed " + shown(value) + " (0 to 4294967295)");
      line.seed = *seed;
    } else if (option == "--batch") {
      line.batchFile = std::string(value);
    } else if (option == "--regions") {
      line.regions.file = std::string(value);
    } else if (option == "--chrom") {
      if (!isChromosomeName(value)) throw Refusal(invalidChromosomeNameLine(value));
      line.regions.chromosome = std::string(value);
      chromosomeGiven = true;
    } else {
      const std::optional<int32_t> paths = WholeNumber<int32_t, 1>::parse(value);
      if (!paths) throw Refusal("Invalid path count " + shown(value) + " (1 or more)");
      line.regions.paths = *paths;
      pathsGiven = true;
    }
  }
  if (line.posterior && line.seed) throw Refusal("--seed is for sampled runs, not with --posterior");
  if (line.posterior && pathsGiven) throw Refusal("--paths is for sampled runs, not with --posterior");
  if (line.batchFile && (line.regions.wanted() || chromosomeGiven))
    throw Refusal("--regions and --chrom are the batch file's columns, not options with --batch");
  if (pathsGiven && !line.regions.wanted() && !line.batchFile) throw Refusal("--paths needs --regions");
  if (chromosomeGiven && !line.regions.wanted()) throw Refusal("--chrom needs --regions");
  return i;
}

}  // namespace

namespace {

// Written beside the result file, the region file must be a file of its own:
// neither the result file nor an input (compared as files, not names).
void requireRegionFileOfItsOwn(const CommandLine& line) {
  if (!line.regions.wanted()) return;
  const std::string& regions = *line.regions.file;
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
  CommandLine line;
  const int first = readOptions(argc, argv, line);
  char** positional = argv + first;
  if (line.batchFile) {
    // The runs come from the batch file: the parameter file and the bin size stay.
    if (argc - first < 2) throw Refusal("--batch FILE needs the parameter file and the bin size after the options");
    line.parameterFile = positional[0];
    line.binSize = readBinSize(positional[1]);
    return line;
  }
  if (argc - first < 5) throw Refusal::text(UsageText, ExitRefused);
  line.observationFile = positional[0];
  line.parameterFile = positional[1];
  line.resultFile = positional[2];
  line.binSize = readBinSize(positional[3]);
  line.chromosomeSize = chromosomeSizeOf(positional[4]);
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
      run.regions.file = std::string(fields[3]);
      run.regions.chromosome = std::string(fields[4]);
    }
    requireRegionFileOfItsOwn(run);
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace tessel
