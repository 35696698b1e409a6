// The parameter file of the model of conditions with replicates: one named
// value a line, tab-separated, which tesselfit contrast writes and
// tesselcontrast --parameters reads.
//
//   # comment lines and blank lines are skipped
//   model             contrast
//   condition_states  S
//   outlier_share     0.05
//   evidence_weight   W
//   condition         NAME          (one line a condition, first then second)
//   replicate         SAMPLE  CONDITION  BACKGROUND  SIZE  STRENGTH ...  (S - 1 strengths)
//   transitions       T(x, 0) ... T(x, K - 1)   (one line a state x, in order)
//
// Numbers are written with seventeen significant digits, so the values read
// are those written. A line of another name or form, a value that is no
// number or outside its domain, and a count of lines that does not fit the
// states are refused with the file and line.
#pragma once

#include "contrastmodel.hpp"

#include <string>

namespace tessel {

std::string contrastParameterText(const ContrastValues& values);
// Writes the file whole; throws "<name>: cannot be written (<reason>)".
void writeContrastParameterFile(const std::string& name, const ContrastValues& values);
// The values of the file (the replicates' scales left at 1: the design gives
// them); throws the tools' refusal naming the file and line.
ContrastValues readContrastParameterFile(const std::string& name);

}  // namespace tessel
