// From the parameter file of tessel to its model values.
#include "countparameters.hpp"

#include "console.hpp"
#include "countmodel.hpp"
#include "domain.hpp"
#include "transition.hpp"

#include <string>

CountModelValues countModelValues(const ParameterList& parameters, int32_t binSize) {
  const double p6 = parameters[5];
  // The truncation of P6 must be defined and give a multiplier of at least 1.
  if (!(p6 >= 1 && p6 < 2147483648.0))
    fail("Invalid parameter multiplier (line 6) = " + formatNumber(p6) +
             ": must be at least 1 and below 2147483648",
         ExitRefused);

  CountModelValues values;
  values.p1 = parameters[0];
  values.p2 = parameters[1];
  values.p3 = parameters[2];
  values.multiplier = static_cast<int32_t>(p6);
  values.width = cappedWidth(parameters[3]) / static_cast<double>(binSize);

  requireRate("lambdaForeground", CountEmissionModel::foregroundRate(values.p2, values.p3, values.multiplier));
  requireRate("lambdaBackground", CountEmissionModel::backgroundRate(values.p1, values.multiplier));
  requireTransition(values.p3, values.width);
  return values;
}
