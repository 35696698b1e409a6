// From the parameter file of tessel to its model values.
#include "countparameters.hpp"

#include "domain.hpp"

namespace tessel {

// Forms the two Poisson rates and the transition values from the parameter list, checking both
// rates before the transition is built. The products are computed in double, so a large multiplier
// does not overflow an integer.
double foregroundRate(double p2, double p3, int32_t multiplier) { return (multiplier * p2) / p3; }

double backgroundRate(double p1, int32_t multiplier) { return (multiplier * p1) / ScaleDivisor; }

CountValues countValues(const ParameterList& parameters, int32_t binSize) {
  const double p1 = parameters[0], p2 = parameters[1], p3 = parameters[2], p4 = parameters[3];
  // Has to come before the cast, which is undefined for values outside int32_t; 7.9 becomes 7.
  requireMultiplier(parameters[5]);
  const int32_t multiplier = static_cast<int32_t>(parameters[5]);

  CountValues values;
  values.rates.foreground = foregroundRate(p2, p3, multiplier);
  values.rates.background = backgroundRate(p1, multiplier);
  requireRate("lambdaForeground", values.rates.foreground);
  requireRate("lambdaBackground", values.rates.background);
  values.transition = transitionFor(p3, p4, binSize);
  return values;
}

}  // namespace tessel
