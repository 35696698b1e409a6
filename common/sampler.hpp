// The two-state path sampler: dense per-bin values, a log-space forward filter,
// and one state path drawn backwards from the last bin.
#pragma once

#include "console.hpp"
#include "memory.hpp"
#include "numerics.hpp"
#include "transition.hpp"

#include <cmath>
#include <cstdint>
#include <string>

// Stands for the logarithm of zero probability in the forward values.
inline constexpr double LogZero = -1000.0;

// The background (w0) and foreground (w1) weight of one bin value.
struct EmissionPair {
  double w0;
  double w1;
};

// An emission model provides:
//   void prepare();                          once, before the transition values
//   EmissionPair pairFor(int32_t v) const;   for bins 1 .. L-1 in order
//   static void checkValue(int32_t v, int32_t bin);  refuses a stored value
//   static constexpr const char* widthLabel, *stayLabel;  the width line's texts
template <class Model>
concept EmissionModel = requires(Model model, const Model constModel, int32_t value) {
  model.prepare();
  { constModel.pairFor(value) } -> std::same_as<EmissionPair>;
  Model::checkValue(value, value);
  { Model::widthLabel } -> std::convertible_to<const char*>;
  { Model::stayLabel } -> std::convertible_to<const char*>;
};

// The bin value stored for a record: its value truncated toward zero, which must
// fit a 32-bit signed integer.
inline bool fitsBinValue(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// Builds the bin values, refusing records outside the chromosome or whose value
// cannot be stored.
inline int32_t* buildBinValues(int32_t count, const int32_t* binIndices, const double* values,
                               int32_t chromosomeSize, void (*checkValue)(int32_t, int32_t)) {
  int32_t* binValues = allocateBins<int32_t>(chromosomeSize, true);
  for (int32_t k = 0; k < count; ++k) {
    int32_t bin = binIndices[k];
    if (bin >= chromosomeSize || bin < 0)
      fail(formatNumber(int64_t{bin}) + " **" + formatNumber(int64_t{count}), ExitRefused);
    if (!fitsBinValue(values[k])) fail("Value out of range at bin " + formatNumber(int64_t{bin}), ExitRefused);
    int32_t value = static_cast<int32_t>(values[k]);
    checkValue(value, bin);
    binValues[bin] = value;
  }
  return binValues;
}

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
  const double(&lnT)[2][2] = T.logT;

  // F0(i) and F1(i) at 2i and 2i+1.
  double* forward = static_cast<double*>(allocateBinBytes(L, 2 * sizeof(double), false));
  forward[0] = 0;
  forward[1] = LogZero;
  for (int32_t i = 1; i < L; ++i) {
    const EmissionPair w = model.pairFor(binValues[i]);
    const size_t at = 2 * static_cast<size_t>(i);
    const double f0 = forward[at - 2];
    const double f1 = forward[at - 1];
    const double d0 = ((lnT[1][0] + f1) - f0) - lnT[0][0];
    const double d1 = ((lnT[1][1] + f1) - f0) - lnT[0][1];
    double& F0 = forward[at];
    double& F1 = forward[at + 1];
    if (w.w0 == 0) {
      F0 = LogZero;
      F1 = 0;
      continue;
    }
    if (w.w1 == 0) {
      F0 = 0;
      F1 = LogZero;
      continue;
    }
    // Anchor each sum of two paths on the stronger one, so exp never sees a positive argument.
    const double lnW0 = std::log(w.w0);
    const double lnW1 = std::log(w.w1);
    if (d0 < 0)
      F0 = ((lnW0 + f0) + lnT[0][0]) + std::log(std::exp(d0) + 1);
    else
      F0 = ((lnW0 + f1) + lnT[1][0]) + std::log(std::exp(-d0) + 1);
    if (d1 < 0)
      F1 = ((lnW1 + f0) + lnT[0][1]) + std::log(std::exp(d1) + 1);
    else
      F1 = ((lnW1 + f1) + lnT[1][1]) + std::log(std::exp(-d1) + 1);
  }

  // Backward: each bin's background probability given the data up to it and the
  // state drawn for the next bin, then one draw.
  const size_t j = static_cast<size_t>(L) - 1;
  double p0 = 1 / (std::exp(forward[2 * j + 1] - forward[2 * j]) + 1);
  probabilities[j] = 1 - p0;
  states[j] = p0 >= unran(&s1, &s2, &s3) ? 0 : 1;
  for (int32_t i = L - 2; i >= 0; --i) {
    const int s = states[i + 1];
    const double r = T.t[1][s] / T.t[0][s];
    const size_t at = 2 * static_cast<size_t>(i);
    p0 = 1 / (std::exp(forward[at + 1] - forward[at]) * r + 1);
    probabilities[i] = 1 - p0;
    states[i] = p0 >= unran(&s1, &s2, &s3) ? 0 : 1;
  }
  releaseBins(forward);
}
