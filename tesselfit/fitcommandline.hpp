// The command line of tesselfit:
//   tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]
//   tesselfit [options] count|difference PARAMETERS DIR   (a folder of tesselbin)
//   tesselfit [options] domain|noise PARAMETERS DIR
//   tesselfit [options] contrast PARAMETERS DESIGN
//   tesselfit describe count|difference|domain|noise|contrast PARAMETERS [BINSIZE]
#pragma once

#include "fitoptions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The usage text, with the loop's defaults.
std::string fitUsageText();

struct ChromosomeInput {
  std::string observationFile;
  int32_t chromosomeSize = 0;
};

struct FitCommandLine {
  bool describe = false;  // describe PARAMETERS instead of fitting it
  std::string model;      // the name of one of fitModels()
  std::string parameterFile;
  int32_t binSize = 0;  // 0: describe of a file that holds its own
  std::vector<ChromosomeInput> chromosomes;
  std::string folder;  // of the folder form
  std::string designFile;  // of the design form
  FitOptions loop;     // its threads those of threads below
  std::optional<std::string> initialFile;
  std::optional<int> threads;
  bool quiet = false;  // no progress line, even on a terminal
};

// Reads the arguments (and, for the folder form, the folder's chromosome
// list and bin size); nothing when --help or --version was answered. Throws
// the usage error of a command line that cannot be used.
std::optional<FitCommandLine> readFitCommandLine(int argc, char** argv);

}  // namespace tessel
