// The fitted model as the parameter file of tessel (6 lines) or tesselminus
// (7 lines): each number followed by what it is, which the programs ignore.
#pragma once

#include "baumwelch.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

struct ParameterLine {
  double value;
  std::string meaning;
};

// The stretch width in positions whose stay probability is stay:
// stay^(width / binSize) = 1/2.
double stretchInPositions(double stay, int32_t binSize);
// The same, exactly the cap where stay is the capped one.
double widthInPositions(double stay, double stayCap, int32_t binSize);

std::vector<ParameterLine> countParameterLines(const FitValues<CountRates>& values, double stayCap, int32_t binSize);
std::vector<ParameterLine> differenceParameterLines(const FitValues<DifferenceRates>& values, double stayCap,
                                                    int32_t binSize);

// Writes the lines into a file written whole: a failure leaves an earlier
// file as it was. Throws "<name>: cannot be written (<reason>)".
void writeParameterFile(const std::string& name, const std::vector<ParameterLine>& lines);

}  // namespace tessel
