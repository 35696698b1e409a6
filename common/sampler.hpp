// The two-state path sampler: dense per-bin values, a log-space forward filter,
// and one state path drawn backwards from the last bin.
#pragma once

#include "console.hpp"
#include "memory.hpp"
#include "numerics.hpp"
#include "transition.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>

// Stands for the logarithm of zero probability in the forward values.
inline constexpr double LogZero = -1000.0;

// The background (w0) and foreground (w1) weight of one bin value, with their
// logarithms, which the forward filter takes where a weight is not 0.
struct EmissionPair {
  double w0;
  double w1;
  double logW0;
  double logW1;
};

inline EmissionPair makePair(double w0, double w1) { return {w0, w1, std::log(w0), std::log(w1)}; }

inline constexpr EmissionPair CertainBackground{1.0, 0.0, 0.0, -std::numeric_limits<double>::infinity()};
inline constexpr EmissionPair CertainForeground{0.0, 1.0, -std::numeric_limits<double>::infinity(), 0.0};

// What the sampler asks of a program's emission model.
template <class Model>
concept EmissionModel = requires(Model model, const Model constModel, int32_t value) {
  model.prepare();                                             // once, before the transition values
  { constModel.pairFor(value) } -> std::convertible_to<EmissionPair>;  // bins 1 .. L-1, in order
  Model::checkValue(value, value);                             // ends the run for a value it refuses
  { Model::widthLabel } -> std::convertible_to<const char*>;   // the texts of the width line
  { Model::stayLabel } -> std::convertible_to<const char*>;
};

// The bin value stored for a record is its value truncated toward zero, which
// must fit a 32-bit signed integer.
inline bool fitsBinValue(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// Builds the bin values, refusing records outside the chromosome or whose value
// cannot be stored; checkValue refuses what the model cannot weigh.
inline int32_t* buildBinValues(int32_t count, const int32_t* binIndices, const double* values,
                               int32_t chromosomeSize, void (*checkValue)(int32_t, int32_t)) {
  int32_t* binValues = allocateBins<int32_t>(chromosomeSize);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t bin = binIndices[k];
    if (bin >= chromosomeSize || bin < 0)
      fail(formatNumber(int64_t{bin}) + " **" + formatNumber(int64_t{count}), ExitRefused);
    if (!fitsBinValue(values[k])) fail("Value out of range at bin " + formatNumber(int64_t{bin}), ExitRefused);
    const int32_t value = static_cast<int32_t>(values[k]);
    checkValue(value, bin);
    binValues[bin] = value;
  }
  return binValues;
}

// ln(exp(x) + 1) for x <= 0. Below -40, exp(x) is under half a unit in the last
// place of 1, so the sum rounds to exactly 1 and its logarithm is exactly 0.
inline double logOnePlusExp(double x) { return x < -40 ? 0.0 : std::log(std::exp(x) + 1); }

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

// Fills states and probabilities for bins 0 .. chromosomeSize - 1 and hands back
// the bin values. The probabilities array first holds the log-odds F1 - F0 of
// each bin's forward values, the only part of them the backward pass needs.
template <EmissionModel Model>
void pathFinder(int32_t count, const int32_t* binIndices, const double* values, int32_t chromosomeSize,
                int32_t* states, double* probabilities, int32_t*& binValues, Model& model,
                double enterNumerator, double width) {
  const int32_t L = chromosomeSize;
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);

  binValues = buildBinValues(count, binIndices, values, L, &Model::checkValue);
  model.prepare();

  const double stay = stayProbability(width);
  const TransitionTable T = makeTransitionTable(enterProbability(enterNumerator), stay);
  say(std::string(Model::widthLabel) + formatNumber(width) + Model::stayLabel + formatNumber(stay));

  // Forward: each state's log forward value anchored on the stronger of its two
  // incoming paths, so exp never sees a positive argument.
  const double lnT00 = T.logT[0][0], lnT01 = T.logT[0][1], lnT10 = T.logT[1][0], lnT11 = T.logT[1][1];
  double f0 = 0, f1 = LogZero;
  double* logOdds = probabilities;
  logOdds[0] = f1 - f0;
  for (int32_t i = 1; i < L; ++i) {
    const EmissionPair& w = model.pairFor(binValues[i]);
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

  // Backward: one draw per bin from the last down to bin 0, each from the bin's
  // background probability given the state drawn for the next bin.
  const BackgroundOdds last(1.0, 0.0);
  const BackgroundOdds given[2] = {BackgroundOdds(T.t[1][0] / T.t[0][0], T.logT[1][0] - T.logT[0][0]),
                                   BackgroundOdds(T.t[1][1] / T.t[0][1], T.logT[1][1] - T.logT[0][1])};
  const BackgroundOdds* odds = &last;
  for (int32_t i = L - 1; i >= 0; --i) {
    if (odds == &given[0] && logOdds[i] < given[0].certainBelow) {
      // A stretch of certain background below a background bin: probability 0
      // and state 0 for each, and the generator jumps over their draws.
      const int32_t top = i;
      while (i > 0 && logOdds[i - 1] < given[0].certainBelow) --i;
      std::fill(probabilities + i, probabilities + top + 1, 0.0);
      std::fill(states + i, states + top + 1, 0);
      advanceGeneratorBy(static_cast<uint32_t>(top - i + 1), &s1, &s2, &s3);
      continue;
    }
    const double p0 = odds->probability(logOdds[i]);
    probabilities[i] = 1 - p0;
    advanceGenerator(&s1, &s2, &s3);
    // Every draw lies in [0, 1], so a certain background needs no uniform number.
    const int32_t state = p0 == 1.0 || p0 >= uniformOf(s1, s2, s3) ? 0 : 1;
    states[i] = state;
    odds = &given[state];
  }
}
