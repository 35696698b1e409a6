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
