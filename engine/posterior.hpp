// The exact posterior of the two-state chain: forward-backward in log-odds
// form. The forward filter's log-odds F1 - F0 of every bin, then one backward
// pass that carries the backward log-odds ln B1 - ln B0 from the last bin down
// and turns each bin's forward log-odds into its posterior probability of
// foreground, in place. (tesselfit has a forward-backward of its own, in
// scaled form; forwardbackward.hpp says why.)
#pragma once

#include "binarray.hpp"
#include "emission.hpp"
#include "numerics.hpp"
#include "sampler.hpp"
#include "transition.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tessel {

// ln(1 / (1 + exp(-x))): the logarithm of the probability whose log-odds is x,
// accurate where the probability is near 1 (x large) and where it is tiny.
inline double logProbabilityOfOdds(double x) {
  return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
}

// What the backward pass knows of one bin, given all the data.
struct BinPosterior {
  double logForeground;  // ln P(bin in state 1)
  double logStay;        // ln P(bin in state 1 | the bin before it in state 1)
};

inline constexpr double PlusInfinity = std::numeric_limits<double>::infinity();
inline constexpr BinPosterior CertainlyForeground{0.0, 0.0};
inline constexpr BinPosterior CertainlyBackground{-PlusInfinity, -PlusInfinity};

// The backward log-odds of a bin from the log-odds c of the next bin's weight
// times everything after it: ln(T10 + T11 e^c) - ln(T00 + T01 e^c). The fixed
// pairs give c = +-infinity and the limits of that expression.
inline double backwardOdds(const TransitionTable& T, double c) {
  if (c == PlusInfinity) return T.logT[1][1] - T.logT[0][1];
  if (c == -PlusInfinity) return T.logT[1][0] - T.logT[0][0];
  return logSum(T.logT[1][0], T.logT[1][1] + c) - logSum(T.logT[0][0], T.logT[0][1] + c);
}

// Fills probabilities with each bin's posterior probability of foreground and
// hands every bin, from the last down to bin 0, to onBin(bin, BinPosterior).
// Bin 0 is background and a bin whose weight of one state is 0 is the other
// state, exactly; every other bin's log-odds is finite, so no value is a NaN.
template <EmissionModel Model, class OnBin>
void posteriorMarginals(const BinValueArray& binValues, const Model& model, const TransitionTable& T,
                        ForegroundProbabilityArray& probabilities, OnBin&& onBin) {
  const int32_t L = binValues.size();
  const int32_t* values = binValues.data();
  double* p = probabilities.data();
  forwardFilter(binValues, model, T, p);
  const double stayOverLeave = T.logT[1][1] - T.logT[1][0];
  double b = 0;  // the backward log-odds of bin i: nothing follows the last bin
  for (int32_t i = L - 1; i >= 1; --i) {
    const EmissionPair& w = model.pairFor(values[i]);
    double c;
    if (w.w0 == 0) {
      p[i] = 1;
      c = PlusInfinity;
      onBin(i, CertainlyForeground);
    } else if (w.w1 == 0) {
      p[i] = 0;
      c = -PlusInfinity;
      onBin(i, CertainlyBackground);
    } else {
      const double q = p[i] + b;
      p[i] = 1 / (1 + std::exp(-q));
      c = (w.logW1 - w.logW0) + b;
      onBin(i, BinPosterior{logProbabilityOfOdds(q), logProbabilityOfOdds(stayOverLeave + c)});
    }
    b = backwardOdds(T, c);
  }
  p[0] = 0;
  onBin(0, CertainlyBackground);
}

}  // namespace tessel
