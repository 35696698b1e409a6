// Command line: file names as given, sizes converted like atoi and then checked.
#include "commandline.hpp"

#include "console.hpp"

#include <cctype>
#include <cstdlib>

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

CommandLine readCommandLine(int argc, char** argv) {
  if (argc < 6) {
    sayText(UsageText);
    std::exit(ExitRefused);
  }
  CommandLine line;
  line.observationFile = argv[1];
  line.parameterFile = argv[2];
  line.resultFile = argv[3];
  std::optional<int32_t> binSize = positiveInteger(argv[4]);
  if (!binSize) fail(std::string("Invalid bin size ") + argv[4], ExitRefused);
  std::optional<int32_t> chromosomeSize = positiveInteger(argv[5]);
  if (!chromosomeSize) fail(std::string("Invalid chromosome size ") + argv[5], ExitRefused);
  line.binSize = *binSize;
  line.chromosomeSize = *chromosomeSize;
  return line;
}
