// The five positional arguments shared by both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// With --help as the only argument prints the usage text, with --version the
// program's name and version, and ends the process with status 0.
void answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage);

// The bin size argument; refuses it with one line when it cannot be a size.
int32_t readBinSize(const char* text);

// Checks the argument count and converts the two sizes; prints the usage text or
// the refusal and ends the process when the command line cannot be used.
CommandLine readCommandLine(int argc, char** argv, const char* program);
