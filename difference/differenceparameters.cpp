// From the parameter file of tesselminus to its model values.
#include "differenceparameters.hpp"

#include "console.hpp"
#include "domain.hpp"
#include "transition.hpp"

// Scales the raw parameters into three Poisson rates and a width in bins, and checks them before
// returning. The list must hold seven entries, as p[6] is read.
DifferenceModelValues differenceModelValues(const ParameterList& p, int32_t binSize) {
  DifferenceModelValues values;
  values.enterNumerator = p[0];
  values.rateFactor = p[5];
  // P2 = 2000000, P6 = 3 and P1 = 4 give 2 x 3 / 4 = 1.5.
  values.foregroundRateFirst = (p[1] / 1000000.0 * p[5]) / p[0];
  values.foregroundRateSecond = (p[2] / 1000000.0 * p[5]) / p[0];
  values.backgroundRate = (p[3] / 1000000.0 * p[5]) / ScaleDivisor;
  values.cappedWidth = cappedWidth(p[6]);
  // The fraction is kept: a capped width of 500 with bins of 200 gives 2.5.
  values.width = values.cappedWidth / static_cast<double>(binSize);

  requireRate("foregroundRateFirst", values.foregroundRateFirst);
  requireRate("foregroundRateSecond", values.foregroundRateSecond);
  requireRate("backgroundRate", values.backgroundRate);
  requireTransition(values.enterNumerator, values.width);
  return values;
}

void printParameterLines(const DifferenceModelValues& values) {
  say(formatNumber(values.rateFactor) + " " + formatNumber(values.foregroundRateFirst) + " " +
      formatNumber(values.foregroundRateSecond) + " " + formatNumber(values.backgroundRate));
  say(formatNumber(values.cappedWidth) + " " + formatNumber(values.width));
}
