// The models tesselfit fits, one entry each: the name its command line gives,
// whether its parameter file holds the bin size (then it is fitted to a folder
// of tesselbin only), its run and its description. A model is its entry here
// (fitmodels.cpp) and its fit (fit/); main has no branch of its own.
#pragma once

#include "fitcommandline.hpp"

#include <string>
#include <string_view>

namespace tessel {

struct FitModelEntry {
  std::string_view name;
  bool holdsBinSize;
  // Reads the input, fits the model and writes its parameter file.
  void (*fit)(const FitCommandLine& line);
  // The lines of describe after the model's: name<TAB>value, each value as
  // the program takes it from the parameter file (a bin size of 0 where the
  // file holds its own).
  std::string (*describe)(const std::string& parameterFile, int32_t binSize);
  // Fitted to a design file of many folders (MODEL PARAMETERS DESIGN)
  // instead of one folder or observation files.
  bool takesDesign = false;
};

// The model of the name, or null.
const FitModelEntry* fitModelNamed(std::string_view name);
// "count, difference, domain, noise nor contrast": the names, for a refusal.
std::string fitModelNames();

// What describe prints: the model's line, then its values.
std::string descriptionOf(const FitModelEntry& model, const FitCommandLine& line);

}  // namespace tessel
