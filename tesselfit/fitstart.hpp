// Where the fit starts: from the quantiles of the values, or from a parameter
// file read as the program reads it.
#pragma once

#include "baumwelch.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

// The share of the weighed bins whose values the start takes as background.
inline constexpr double StartBackgroundShare = 0.9;
// The start's stay probability, when the width cap allows it.
inline constexpr double StartStay = 0.9;

// Background from the counts up to the 90 % quantile (their mean, at least
// 0.01), foreground from the counts above it; a foreground share of 10 % in
// the transitions.
FitValues<CountRates> countStart(const std::vector<double>& binsOfClass,
                                 const std::vector<ChromosomeClasses>& chromosomes, double stayCap);
// Background from the differences up to the 90 % quantile (the mean of the
// squares of those above 0 over every bin up to it, at least 0.01: the
// background's differences are symmetric about 0, so the positive ones give
// half of their mean square, the rate), the first foreground rate from the
// mean of those above the quantile, the second one the background rate.
FitValues<DifferenceRates> differenceStart(const std::vector<double>& binsOfClass, double stayCap);

// The model of a parameter file, formed by the program's own rules.
FitValues<CountRates> countStartFrom(const std::string& parameterFile, int32_t binSize);
FitValues<DifferenceRates> differenceStartFrom(const std::string& parameterFile, int32_t binSize);

}  // namespace tessel
