// tesselfit command line.
#include "fitcommandline.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tessel {


namespace {

[[noreturn]] void refuseUsage(const std::string& why) {
  throw Refusal(why + " (tesselfit --help shows the usage)");
}

int32_t sizeArgument(const std::string& text, const std::string& what) {
  // The whole argument must be the number.
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1)
    refuseUsage(what + " " + text + " is not a whole number from 1 to 2147483647");
  return value;
}

}  // namespace

FitCommandLine readFitCommandLine(int argc, char** argv) {
  FitCommandLine line;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      std::fputs(FitUsageText, stdout);
      line.helpOrVersion = true;
      return line;
    } else if (argument == "--version") {
      std::fputs("tesselfit " TESSEL_VERSION "\n", stdout);
      line.helpOrVersion = true;
      return line;
    } else if (argument == "--max-iterations" || argument == "--tolerance" || argument == "--initial" ||
               argument == "--threads") {
      if (k + 1 == argc) refuseUsage("option " + argument + " needs a value");
      const std::string value = argv[++k];
      if (argument == "--initial") {
        line.initialFile = value;
      } else if (argument == "--max-iterations") {
        line.maxIterations = sizeArgument(value, "--max-iterations");
      } else if (argument == "--threads") {
        int threads = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
        if (error != std::errc() || end != value.data() + value.size() || threads < 1 || threads > MostRequestedThreads)
          refuseUsage("--threads " + value + " is not a whole number from 1 to " + std::to_string(MostRequestedThreads));
        line.threads = threads;
      } else {
        double tolerance = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), tolerance);
        if (error != std::errc() || end != value.data() + value.size() || !(tolerance >= 0) || !std::isfinite(tolerance))
          refuseUsage("--tolerance " + value + " is not a number of 0 or above");
        line.tolerance = tolerance;
      }
    } else {
      refuseUsage("unknown option " + argument);
    }
  }
  if (positional.size() < 4) refuseUsage("a model, a parameter file, a bin size and at least one observation file are needed");
  if (positional[0] == "count") {
    line.model = FitModelKind::Count;
  } else if (positional[0] == "difference") {
    line.model = FitModelKind::Difference;
  } else {
    refuseUsage("the model " + positional[0] + " is neither count nor difference");
  }
  line.parameterFile = positional[1];
  line.binSize = sizeArgument(positional[2], "the bin size");
  for (size_t k = 3; k < positional.size(); ++k) {
    // The last colon: a file name may hold colons of its own.
    const std::string& argument = positional[k];
    const size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0)
      refuseUsage("observations " + argument + " is not OBSERVATIONS:CHROMOSOMESIZE");
    line.chromosomes.push_back(
        {argument.substr(0, colon), sizeArgument(argument.substr(colon + 1), "the chromosome size of " + argument.substr(0, colon))});
  }
  return line;
}

}  // namespace tessel
