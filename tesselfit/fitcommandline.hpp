// The command line of tesselfit:
//   tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {


inline constexpr const char* FitUsageText =
    "usage: tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]\n"
    "\tcount|difference: the model of tessel (count) or of tesselminus (difference),\n"
    "\tPARAMETERS: the parameter file to write,\n"
    "\tBINSIZE: the bin size in positions,\n"
    "\tOBSERVATIONS:CHROMOSOMESIZE: an observation file and its number of bins, one per chromosome.\n"
    "options:\n"
    "\t--max-iterations N: at most N iterations (default 200),\n"
    "\t--tolerance X: stop when the log-likelihood changes by less than X of itself (default 1e-06),\n"
    "\t--initial FILE: start from the model of a parameter file (default: from the value quantiles),\n"
    "\t--threads N: work on N threads, 1 to 64 (default: TESSEL_THREADS, or the cores, at most 8),\n"
    "\t--help, --version; -- ends the options.\n";

enum class FitModelKind { Count, Difference };

struct ChromosomeInput {
  std::string observationFile;
  int32_t chromosomeSize = 0;
};

struct FitCommandLine {
  FitModelKind model = FitModelKind::Count;
  std::string parameterFile;
  int32_t binSize = 0;
  std::vector<ChromosomeInput> chromosomes;
  int maxIterations = 200;
  double tolerance = 1e-6;
  std::optional<std::string> initialFile;
  std::optional<int> threads;
  bool helpOrVersion = false;  // answered on standard output; nothing to fit
};

// Reads the arguments; prints the usage text or the version when asked for.
// Throws Refusal for a command line that cannot be used.
FitCommandLine readFitCommandLine(int argc, char** argv);

}  // namespace tessel
