// tesselcontrast's command line.
#pragma once

#include "options.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tessel {

struct ContrastCommandLine {
  ChainRunOptions chain;          // --posterior or --seed
  std::optional<int> threads;
  std::vector<std::string> conditions;  // one or two, or empty for the design's own
  int conditionStates = 3;
  std::optional<double> evidenceWeight;  // nothing: from the data
  std::optional<std::string> parameterFile;  // the values of tesselfit contrast instead of a fit
  int maxIterations = 0;          // of the fit: --max-iterations, or the fit's default
  std::string designFile;
  std::string output;             // the prefix of the outputs
};

// Nothing when --help or --version was answered; throws the usage refusals.
std::optional<ContrastCommandLine> readContrastCommandLine(int argc, char** argv);

}  // namespace tessel
