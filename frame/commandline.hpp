// The command line shared by both programs: options, then the five positional
// arguments.
#pragma once

#include "chromosomes.hpp"
#include "regionprobability.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

inline constexpr const char* UsageText =
    "5 options need to be specified:\n"
    "\tinput file name,\n"
    "\tinformation file name,\n"
    "\toutputfile name,\n"
    "\tbin size,\n"
    "\tchromosome size.\n";

// --help: the usage text, then the options.
inline constexpr const char* OptionsText =
    "Options, before the five arguments (-- ends them):\n"
    "\t--posterior\tthe most probable path and each bin's exact posterior probability of foreground\n"
    "\t--seed N\tseeds the generator with N (0 to 4294967295) instead of the clock's seconds\n"
    "\t--regions FILE\twrites each foreground region with the probability that all of it is foreground\n"
    "\t--chrom NAME\tthe chromosome name of the region lines (default chrom)\n"
    "\t--paths K\tsampled paths that weigh the regions, the first included (default 1)\n"
    "\t--batch FILE\tmany chromosomes in one run, one a line: observations, result, chromosome size\n"
    "\t\t[, region file, chromosome name], tab-separated; then only the parameter file and the bin\n"
    "\t\tsize follow the options\n";

inline const std::string HelpText = std::string(UsageText) + OptionsText;

// The region file a run is asked for.
struct RegionRequest {
  std::optional<std::string> file;
  std::string chromosome = "chrom";
  int32_t paths = 1;  // sampled paths that weigh the regions, the first one included
  bool wanted() const { return file.has_value(); }
  RegionWeighing weighing() const { return {wanted(), paths}; }
};

struct CommandLine {
  std::string observationFile;
  std::string parameterFile;
  std::string resultFile;
  int32_t binSize = 0;
  int32_t chromosomeSize = 0;
  bool posterior = false;        // the exact posterior instead of a sampled path
  std::optional<uint32_t> seed;  // seeds the standard generator instead of the clock
  RegionRequest regions;
  std::optional<std::string> batchFile;  // many chromosomes, each run as a run of its own
};

// With --help as the only argument the usage text, with --version the
// program's name and version: what the program prints before it ends with 0.
std::optional<std::string> helpOrVersion(int argc, char** argv, const char* program, const char* usage);

// Invalid chromosome name "<name>", the name shown as console.hpp shows text.
std::string invalidChromosomeNameLine(std::string_view name);

// The bin size argument; throws the Refusal "Invalid bin size <text>".
int32_t readBinSize(const char* text);

// Takes the options up to the first other argument or "--", then checks the
// argument count and converts the two sizes; throws the usage text, the
// refusal of an option or of a size as a Refusal, and (status 30) that of a
// region file that is the result file or an input file. An argument that begins with
// "--" but is no option is the first positional one, as before there were
// options.
CommandLine readCommandLine(int argc, char** argv);

// The runs of a command line: itself, or one for each line of its batch file
// (observations, result, chromosome size and, where given, region file and
// chromosome name, tab-separated; blank and '#' lines skipped), each checked
// as a command line of its own is. Throws "Malformed line <n> of batch file
// <name>: <what>" or the refusal of a run's sizes or files.
std::vector<CommandLine> runsOf(const CommandLine& line);

}  // namespace tessel
