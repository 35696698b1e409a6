// The two-state path sampler: a log-space forward filter over the bin values,
// and one state path drawn backwards from the last bin.
#pragma once

#include "binarray.hpp"
#include "emission.hpp"
#include "numerics.hpp"
#include "path.hpp"
#include "transition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessel {

// Stands for the logarithm of zero probability in the forward values.
inline constexpr double LogZero = -1000.0;

// ln(exp(x) + 1) for x <= 0. Below -40, exp(x) is under half a unit in the last
// place of 1, so the sum rounds to exactly 1 and its logarithm is exactly 0.
inline double logOnePlusExp(double x) { return x < -40 ? 0.0 : std::log(std::exp(x) + 1); }

// The forward filter: for every bin, the log-odds F1 - F0 of its foreground
// and background log forward values, the only part of them the backward pass
// needs. Each state's log forward value is anchored on the stronger of its two
// incoming paths, so exp never sees a positive argument.
template <EmissionModel Model>
void forwardFilter(const BinValueArray& binValues, const Model& model, const TransitionTable& T, double* logOdds) {
  const int32_t L = binValues.size();
  const int32_t* values = binValues.data();
  const double lnT00 = T.logT[0][0], lnT01 = T.logT[0][1], lnT10 = T.logT[1][0], lnT11 = T.logT[1][1];
  double f0 = 0, f1 = LogZero;
  logOdds[0] = f1 - f0;
  for (int32_t i = 1; i < L; ++i) {
    const EmissionPair& w = model.pairFor(values[i]);
    if (w.w0 == 0) {
      f0 = LogZero;
      f1 = 0;
    } else if (w.w1 == 0) {
      f0 = 0;
      f1 = LogZero;
    } else {
      const double d0 = ((lnT10 + f1) - f0) - lnT00;
      const double d1 = ((lnT11 + f1) - f0) - lnT01;
      const double next0 = d0 < 0 ? ((w.logW0 + f0) + lnT00) + logOnePlusExp(d0)
                                  : ((w.logW0 + f1) + lnT10) + logOnePlusExp(-d0);
      const double next1 = d1 < 0 ? ((w.logW1 + f0) + lnT01) + logOnePlusExp(d1)
                                  : ((w.logW1 + f1) + lnT11) + logOnePlusExp(-d1);
      f0 = next0;
      f1 = next1;
    }
    logOdds[i] = f1 - f0;
  }
}

// The probability that a bin is background given the log-odds of its forward
// values and the ratio r of the transitions into the next bin's state:
// 1 / (exp(logOdds) r + 1), with the cases whose result is exact in double
// precision taken without an exponential. A ratio that overflows to infinity
// or underflows to 0 (an enter probability near the smallest double) would
// make that 0 x infinity; such a ratio is applied as its logarithm instead.
struct BackgroundOdds {
  double ratio;
  double logRatio;
  bool inLogSpace;
  double certainBelow;  // exp(logOdds) r + 1 rounds to 1 below this

  BackgroundOdds(double r, double logR)
      : ratio(r), logRatio(logR), inLogSpace(!(r > 0 && r < std::numeric_limits<double>::infinity())),
        certainBelow(-40 - (inLogSpace ? logR : std::log(r))) {}

  double probability(double logOdds) const {
    if (logOdds < certainBelow) return 1.0;
    if (inLogSpace) {
      const double scaled = logOdds + logRatio;
      return scaled >= 710 ? 0.0 : 1 / (std::exp(scaled) + 1);
    }
    if (logOdds >= 710) return 0.0;  // exp overflows to infinity
    return 1 / (std::exp(logOdds) * ratio + 1);
  }
};

// The backward pass: one draw per bin from the last down to bin 0, each from
// the bin's background probability given the state drawn for the next bin.
// The probabilities hold the forward log-odds on entry and the foreground
// probabilities on return.
void sampleBackward(const TransitionTable& T, PathArrays& path, int32_t* s1, int32_t* s2, int32_t* s3);

// Fills the path of every bin: seeds the generator from the standard one, runs
// the forward filter into the probabilities, then draws the states backwards.
template <EmissionModel Model>
void pathFinder(const BinValueArray& binValues, const Model& model, const Transition& transition, PathArrays& path) {
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);
  forwardFilter(binValues, model, transition.table, path.probabilities.data());
  sampleBackward(transition.table, path, &s1, &s2, &s3);
}

}  // namespace tessel
