// Count emission model.
#include "countmodel.hpp"

#include "console.hpp"
#include "numerics.hpp"

#include <cmath>

namespace tessel {

namespace {

// The pair of the two Poisson log-probabilities of one count.
EmissionPair pairOf(double lb, double lf) {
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

}  // namespace

std::string negativeCountLine(int32_t count, int32_t bin) {
  return "Negative count " + formatNumber(int64_t{count}) + " at bin " + formatNumber(int64_t{bin});
}

CountEmissionModel::CountEmissionModel(const CountRates& rates) {
  // The pair depends on the count alone: weigh each count once.
  double lb[TabulatedCounts], lf[TabulatedCounts];
  logPoissonTable(rates.background, TabulatedCounts, lb);
  logPoissonTable(rates.foreground, TabulatedCounts, lf);
  pairs_[0] = CertainBackground;
  pairs_[AboveCeilingClass] = CertainForeground;
  for (int32_t count = 1; count <= CountCeiling; ++count) pairs_[count] = pairOf(lb[count], lf[count]);
}

EmissionPair CountEmissionModel::weigh(int32_t count, double lambdaForeground, double lambdaBackground) {
  return pairOf(logPoisson(count, lambdaBackground), logPoisson(count, lambdaForeground));
}

}  // namespace tessel
