// Count emission model.
#include "countmodel.hpp"

#include "console.hpp"
#include "numerics.hpp"

#include <cmath>

namespace tessel {

std::string negativeCountLine(int32_t count, int32_t bin) {
  return "Negative count " + formatNumber(int64_t{count}) + " at bin " + formatNumber(int64_t{bin});
}

CountEmissionModel::CountEmissionModel(const CountRates& rates) {
  // The pair depends on the count alone: weigh each count once.
  pairs_[0] = CertainBackground;
  pairs_[CountCeiling + 1] = CertainForeground;
  for (int32_t count = 1; count <= CountCeiling; ++count) pairs_[count] = weigh(count, rates.foreground, rates.background);
}

EmissionPair CountEmissionModel::weigh(int32_t count, double lambdaForeground, double lambdaBackground) {
  const double lb = logPoisson(count, lambdaBackground);
  const double lf = logPoisson(count, lambdaForeground);
  const double pb = std::exp(lb);
  const double pf = std::exp(lf);
  double w0;
  if (pb + pf == 0) {
    // Both probabilities underflow: their ratio still follows from the logarithms.
    w0 = 1 / (1 + std::exp(lf - lb));
  } else {
    w0 = pb / (pb + pf);
  }
  return makePair(w0, 1 - w0);
}

}  // namespace tessel
