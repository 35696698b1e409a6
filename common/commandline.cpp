// Command line: file names as given, sizes converted like atoi and then checked.
#include "commandline.hpp"

#include "console.hpp"

#include <cctype>
#include <cstdlib>
#include <string_view>

std::optional<int32_t> positiveInteger(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return std::nullopt;  // also stops the accumulation overflowing
  }
  if (negative || value == 0) return std::nullopt;
  return static_cast<int32_t>(value);
}

void answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
  if (argc != 2) return;
  if (std::string_view(argv[1]) == "--help") {
    sayText(usage);
    std::exit(0);
  }
  if (std::string_view(argv[1]) == "--version") {
    say(std::string(program) + " " + TESSEL_VERSION);
    std::exit(0);
  }
}

int32_t readBinSize(const char* text) {
  std::optional<int32_t> binSize = positiveInteger(text);
  if (!binSize) fail(std::string("Invalid bin size ") + text, ExitRefused);
  return *binSize;
}

CommandLine readCommandLine(int argc, char** argv, const char* program) {
  answerHelpOrVersion(argc, argv, program, UsageText);
  if (argc < 6) {
    sayText(UsageText);
    std::exit(ExitRefused);
  }
  CommandLine line;
  line.observationFile = argv[1];
  line.parameterFile = argv[2];
  line.resultFile = argv[3];
  line.binSize = readBinSize(argv[4]);
  std::optional<int32_t> chromosomeSize = positiveInteger(argv[5]);
  if (!chromosomeSize) fail(std::string("Invalid chromosome size ") + argv[5], ExitRefused);
  line.chromosomeSize = *chromosomeSize;
  return line;
}
