// The command line shared by both programs: options, then the five positional
// arguments.
#pragma once

#include "options.hpp"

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
std::string helpText();

struct CommandLine {
  std::string observationFile;
  std::string parameterFile;
  std::string resultFile;
  int32_t binSize = 0;
  int32_t chromosomeSize = 0;
  ChainRunOptions chain;
  std::string chromosome = "chrom";      // the chromosome name of the region lines (--chrom)
  std::optional<std::string> batchFile;  // many chromosomes, each run as a run of its own
  bool optionsGiven = false;             // without options the run is as it has always been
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
// refusal of an option or of a size as a Refusal, and (status 30), where
// options are given, that of an output that is an input or the other output.
// An argument that begins with "--" but is no option is the first positional
// one, as before there were options.
CommandLine readCommandLine(int argc, char** argv);

// The runs of a command line: itself, or one for each line of its batch file
// (observations, result, chromosome size and, where given, region file and
// chromosome name, tab-separated; blank and '#' lines skipped), each checked
// as a command line of its own is, and every output of them against every
// input (the batch file, the parameter file, each observation file) and every
// other output. Throws "Malformed line <n> of batch file <name>: <what>"
// (status 30 for an output's file).
std::vector<CommandLine> runsOf(const CommandLine& line);

}  // namespace tessel
