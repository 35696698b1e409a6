// Count emission model.
#include "countmodel.hpp"

#include "console.hpp"

#include <cmath>
#include <string>

// Turns three parameters and a multiplier into two Poisson rates, then into a table of background
// and foreground weights indexed by count. The constructor only stores its arguments, so prepare()
// has to run before pairFor(); until then both rates are 0 and the table holds no weights. After
// that a lookup is just a clamp and an array read.
CountEmissionModel::CountEmissionModel(double p1, double p2, double p3, int32_t multiplier)
    : p1_(p1), p2_(p2), p3_(p3), multiplier_(multiplier) {}

void CountEmissionModel::prepare() {
  lambdaForeground_ = foregroundRate(p2_, p3_, multiplier_);
  lambdaBackground_ = backgroundRate(p1_, multiplier_);
  say("lambda foreground = " + formatNumber(lambdaForeground_) + ", lambda background = " +
      formatNumber(lambdaBackground_));
  // The pair depends on the count alone: weigh each count once.
  pairs_[0] = CertainBackground;
  pairs_[CountCeiling + 1] = CertainForeground;
  for (int32_t count = 1; count <= CountCeiling; ++count)
    pairs_[count] = weigh(count, lambdaForeground_, lambdaBackground_);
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
    // Both states count equally before the data: pb = 0.03 and pf = 0.01 give w0 = 0.75.
    w0 = pb / (pb + pf);
  }
  return makePair(w0, 1 - w0);
}

void CountEmissionModel::checkValue(int32_t count, int32_t bin) {
  if (count < 0)
    fail("Negative count " + formatNumber(int64_t{count}) + " at bin " + formatNumber(int64_t{bin}), ExitRefused);
}
