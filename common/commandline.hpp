// The five positional arguments shared by both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

inline constexpr const char* UsageText =
    "5 options need to be specified:\n"
    "\tinput file name,\n"
    "\tinformation file name,\n"
    "\toutputfile name,\n"
    "\tbin size,\n"
    "\tchromosome size.\n";

struct CommandLine {
  std::string observationFile;
  std::string parameterFile;
  std::string resultFile;
  int32_t binSize = 0;
  int32_t chromosomeSize = 0;
};

// Converts as atoi does (leading white space, an optional sign, the digits up to
// the first other character) but yields nothing for text without digits, for
// 0 or below, and for numbers outside the 32-bit signed range.
std::optional<int32_t> positiveInteger(const char* text);

// With --help as the only argument the usage text, with --version the
// program's name and version: what the program prints before it ends with 0.
std::optional<std::string> helpOrVersion(int argc, char** argv, const char* program, const char* usage);

// The bin size argument; throws the Refusal "Invalid bin size <text>".
int32_t readBinSize(const char* text);

// Checks the argument count and converts the two sizes; throws the usage text
// or the refusal of a size as a Refusal.
CommandLine readCommandLine(int argc, char** argv);

}  // namespace tessel
