// The parameter file of tessel and tesselminus: one number per line, the first
// k lines read; tesselfit writes each number followed by what it is, which
// the programs' reader ignores.
#pragma once

#include "modelvalues.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The number at the start of a line, read with the stream rules; nothing for a
// line without one or with a number outside the range of a double.
std::optional<double> leadingNumber(std::string_view line);

// Reads exactly k values. A line without a number, and a missing line, repeat the
// value before it. Throws the Refusal of a file that cannot be read or whose
// first line holds no number.
ParameterList readParameters(const std::string& name, int k);

// A line of a written parameter file: the number, exactly, and what it is.
struct ParameterLine {
  double value;
  std::string meaning;
};

// Writes the lines into a file written whole: a failure leaves an earlier
// file as it was. Throws "<name>: cannot be written (<reason>)".
void writeParameterFile(const std::string& name, const std::vector<ParameterLine>& lines);

}  // namespace tessel
