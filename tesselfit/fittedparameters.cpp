// Parameter file writer of the fit.
#include "fittedparameters.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "wholefile.hpp"
#include "transition.hpp"

#include <cmath>

namespace tessel {

// Turns fitted rates and transitions back into the numbers of a parameter file by inverting the
// formulas the programs apply to them, then writes that file. The two line builders put each
// parameter at its place in the file, P1 first, and writeParameterFile writes them in that order.
// The stretch is where stay falls to one half: a stay of 0.9 gives about 6.58 bins, or 1316
// positions with bins of 200.
double stretchInPositions(double stay, int32_t binSize) { return std::log(0.5) / std::log(stay) * binSize; }

double widthInPositions(double stay, double stayCap, int32_t binSize) {
  // Returning the cap itself keeps the rounding of the two logarithms out of the written width.
  return stay >= stayCap ? WidthCap : stretchInPositions(stay, binSize);
}

// P2 carries the factor P3 because the program divides by it: an enter probability of 0.01 makes
// P3 27.9, and a foreground rate of 5 then makes P2 139.5.
std::vector<ParameterLine> countParameterLines(const FitValues<CountRates>& values, double stayCap, int32_t binSize) {
  // With a multiplier of 1: lambdaBackground = P1 / 2790, lambdaForeground =
  // P2 / P3, enterProbability = P3 / 2790.
  const double p3 = values.chain.enter * ScaleDivisor;
  return {
      {values.rates.background * ScaleDivisor, "P1 = background rate " + formatNumber(values.rates.background) + " x 2790"},
      {values.rates.foreground * p3, "P2 = foreground rate " + formatNumber(values.rates.foreground) + " x P3"},
      {p3, "P3 = enter probability " + formatNumber(values.chain.enter) + " x 2790"},
      {widthInPositions(values.chain.stay, stayCap, binSize),
       "P4 = foreground stretch in positions (stay probability " + formatNumber(values.chain.stay) + ")"},
      {0, "P5 = unused"},
      {1, "P6 = multiplier"},
  };
}

// The foreground rates scale with P1 but the background rate with 2790, so changing P1 alone in
// the file would also change both foreground rates.
std::vector<ParameterLine> differenceParameterLines(const FitValues<DifferenceRates>& values, double stayCap,
                                                    int32_t binSize) {
  // With P6 = 1: each foreground rate = P / 1000000 / P1, the background rate =
  // P4 / 1000000 / 2790, enterProbability = P1 / 2790.
  const double p1 = values.chain.enter * ScaleDivisor;
  return {
      {p1, "P1 = enter probability " + formatNumber(values.chain.enter) + " x 2790"},
      {values.rates.first * p1 * 1000000.0,
       "P2 = first foreground rate " + formatNumber(values.rates.first) + " x P1 x 1000000"},
      {values.rates.second * p1 * 1000000.0,
       "P3 = second foreground rate " + formatNumber(values.rates.second) + " x P1 x 1000000"},
      {values.rates.background * ScaleDivisor * 1000000.0,
       "P4 = background rate " + formatNumber(values.rates.background) + " x 2790 x 1000000"},
      {0, "P5 = unused"},
      {1, "P6 = multiplier of the three rates"},
      {widthInPositions(values.chain.stay, stayCap, binSize),
       "P7 = foreground stretch in positions (stay probability " + formatNumber(values.chain.stay) + ")"},
  };
}


void writeParameterFile(const std::string& name, const std::vector<ParameterLine>& lines) {
  std::string text;
  // The number must come first on its line, since what follows it is ignored on reading.
  for (const ParameterLine& line : lines) text += exactText(line.value) + " " + line.meaning + "\n";
  WholeFile file(name);
  file.write(text);
  file.commit();
}

}  // namespace tessel
