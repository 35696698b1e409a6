// Command line: file names as given, sizes converted like atoi and then checked.
#include "commandline.hpp"

#include "refusal.hpp"

#include <cctype>
#include <string_view>

namespace tessel {

// Turns program arguments into checked values, with positiveInteger as the shared conversion
// behind both sizes. It reports failure as an empty optional, and its callers add the argument's
// name and text to the refusal. For example, 200bp gives 200, while -5, 0 and 2147483648 give
// nothing.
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

std::optional<std::string> helpOrVersion(int argc, char** argv, const char* program, const char* usage) {
  // With further arguments beside it, --help is not recognised here and an empty result lets the
  // program go on.
  if (argc != 2) return std::nullopt;
  if (std::string_view(argv[1]) == "--help") return std::string(usage);
  if (std::string_view(argv[1]) == "--version") return std::string(program) + " " + TESSEL_VERSION + "\n";
  return std::nullopt;
}

int32_t readBinSize(const char* text) {
  std::optional<int32_t> binSize = positiveInteger(text);
  if (!binSize) throw Refusal(std::string("Invalid bin size ") + text);
  return *binSize;
}

CommandLine readCommandLine(int argc, char** argv) {
  // argc includes the program name, so 6 means five arguments; extra ones are ignored.
  if (argc < 6) throw Refusal::text(UsageText, ExitRefused);
  CommandLine line;
  line.observationFile = argv[1];
  line.parameterFile = argv[2];
  line.resultFile = argv[3];
  // Converted before the chromosome size, so when both are bad the message names the bin size.
  line.binSize = readBinSize(argv[4]);
  std::optional<int32_t> chromosomeSize = positiveInteger(argv[5]);
  if (!chromosomeSize) throw Refusal(std::string("Invalid chromosome size ") + argv[5]);
  line.chromosomeSize = *chromosomeSize;
  return line;
}

}  // namespace tessel
