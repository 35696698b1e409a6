// The command line of tesselfit:
//   tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]
//   tesselfit [options] count|difference PARAMETERS DIR   (a folder of tesselbin)
//   tesselfit [options] domain PARAMETERS DIR
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {


inline constexpr const char* FitUsageText =
    "usage: tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]\n"
    "       tesselfit [options] count|difference PARAMETERS DIR\n"
    "       tesselfit [options] domain PARAMETERS DIR\n"
    "\tcount|difference: the model of tessel (count) or of tesselminus (difference),\n"
    "\tdomain: the domain model of tesseldomain (a folder only; its background from the control's\n"
    "\t        counts where the folder has them, tesselbin --control-counts, else from the treatment),\n"
    "\tPARAMETERS: the parameter file to write (whole or not at all),\n"
    "\tBINSIZE: the bin size in positions,\n"
    "\tOBSERVATIONS:CHROMOSOMESIZE: an observation file and its number of bins, one per chromosome,\n"
    "\tDIR: an output folder of tesselbin: its chromosomes, bin size and observation files.\n"
    "options:\n"
    "\t--max-iterations N: at most N iterations (default 200),\n"
    "\t--tolerance X: stop when the log-likelihood changes by less than X of itself (default 1e-06),\n"
    "\t--initial FILE: start from the model of a parameter file (default: from the value quantiles),\n"
    "\t--threads N: work on N threads, 1 to 64 (default: TESSEL_THREADS, or the cores, at most 8),\n"
    "\t--quiet: no progress line on a terminal,\n"
    "\t--help, --version; -- ends the options.\n";

enum class FitModelKind { Count, Difference, Domain };

struct ChromosomeInput {
  std::string observationFile;
  int32_t chromosomeSize = 0;
};

struct FitCommandLine {
  FitModelKind model = FitModelKind::Count;
  std::string parameterFile;
  int32_t binSize = 0;
  std::vector<ChromosomeInput> chromosomes;
  std::string folder;  // of the folder form
  int maxIterations = 200;
  double tolerance = 1e-6;
  std::optional<std::string> initialFile;
  std::optional<int> threads;
  bool quiet = false;  // no progress line, even on a terminal
};

// Reads the arguments (and, for the folder form, the folder's chromosome
// list and bin size); nothing when --help or --version was answered. Throws
// the usage error of a command line that cannot be used.
std::optional<FitCommandLine> readFitCommandLine(int argc, char** argv);

}  // namespace tessel
