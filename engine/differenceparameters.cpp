// From the parameter file of tesselminus to its model values.
#include "differenceparameters.hpp"

#include "domain.hpp"

namespace tessel {

DifferenceValues differenceValues(const ParameterList& p, int32_t binSize) {
  DifferenceValues values;
  values.rates.rateFactor = p[5];
  // The list counts from 0, so p[0] is P1. A P1 of zero makes this quotient infinite or NaN, which
  // requireRate refuses below. P2 = 2000000, P6 = 0.5 and P1 = 4 give 0.25.
  values.rates.first = (p[1] / 1000000.0 * p[5]) / p[0];
  values.rates.second = (p[2] / 1000000.0 * p[5]) / p[0];
  values.rates.background = (p[3] / 1000000.0 * p[5]) / ScaleDivisor;
  requireRate("foregroundRateFirst", values.rates.first);
  requireRate("foregroundRateSecond", values.rates.second);
  requireRate("backgroundRate", values.rates.background);
  values.transition = transitionFor(p[0], p[6], binSize);
  return values;
}

}  // namespace tessel
