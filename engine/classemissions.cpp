// The class weights of the chain of many states.
#include "classemissions.hpp"

#include "statechain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tessel {

// Turns each value class into a row of weights and a log scale. The public ways of adding a class
// check or form its weights and hand them to one private step, which appends to three parallel
// vectors, so a class's index is the number of classes added before it. A refused class throws
// before that step and leaves the table unchanged. The bound on states keeps the stack arrays
// below large enough.
ClassEmissions::ClassEmissions(int states) : states_(states) {
  if (states < 1 || states > MostChainStates)
    throw std::invalid_argument("a class table for " + std::to_string(states) + " states; a chain has 1 to " +
                                std::to_string(MostChainStates));
}

int32_t ClassEmissions::addLogProbabilities(std::span<const double> logProbabilities) {
  if (logProbabilities.size() != static_cast<size_t>(states_))
    throw std::invalid_argument("a class has " + std::to_string(logProbabilities.size()) + " log probabilities for " +
                                std::to_string(states_) + " states");
  double largest = -std::numeric_limits<double>::infinity();
  for (double v : logProbabilities) {
    // NaN has to be caught here, since it would fail the comparison below unnoticed; minus
    // infinity passes as a ruled-out state.
    if (std::isnan(v) || v == std::numeric_limits<double>::infinity())
      throw std::invalid_argument("class " + std::to_string(classCount()) + " has a log probability that is not a number or infinite");
    if (v > largest) largest = v;
  }
  // Otherwise the subtraction below would take minus infinity from itself and give NaN weights.
  if (largest == -std::numeric_limits<double>::infinity())
    throw std::invalid_argument("class " + std::to_string(classCount()) + " rules out every state");
  double weights[MostChainStates];
  // Log probabilities of -800 and -802 become weights 1 and about 0.135 with scale -800, though
  // both would underflow to 0 if exponentiated directly.
  for (int x = 0; x < states_; ++x) weights[x] = std::exp(logProbabilities[static_cast<size_t>(x)] - largest);
  return add(std::span<const double>(weights, static_cast<size_t>(states_)), largest);
}

int32_t ClassEmissions::addScaled(std::span<const double> weights, double logScale) {
  if (weights.size() != static_cast<size_t>(states_))
    throw std::invalid_argument("a class has " + std::to_string(weights.size()) + " weights for " +
                                std::to_string(states_) + " states");
  bool any = false;
  for (double w : weights) {
    // The negated range refuses NaN too.
    if (!(w >= 0 && w <= 1))
      throw std::invalid_argument("class " + std::to_string(classCount()) + " has a weight outside [0, 1]");
    any = any || w > 0;
  }
  if (!any) throw std::invalid_argument("class " + std::to_string(classCount()) + " rules out every state");
  if (!std::isfinite(logScale))
    throw std::invalid_argument("class " + std::to_string(classCount()) + " has a scale whose logarithm is not finite");
  return add(weights, logScale);
}

int32_t ClassEmissions::addUnweighed() {
  double ones[MostChainStates];
  std::fill(ones, ones + states_, 1.0);
  return add(std::span<const double>(ones, static_cast<size_t>(states_)), 0.0);
}

void ClassEmissions::reserve(int32_t classes) {
  weights_.reserve(static_cast<size_t>(classes) * static_cast<size_t>(states_));
  logScales_.reserve(static_cast<size_t>(classes));
  certain_.reserve(static_cast<size_t>(classes));
}

int32_t ClassEmissions::add(std::span<const double> weights, double logScale) {
  int certain = -1, allowed = 0;
  // certain ends as the last state with a weight, which counts only when allowed is 1: weights 0,
  // 1, 0 give state 1, while 0.5, 1, 0 give -1.
  for (int x = 0; x < states_; ++x)
    if (weights[static_cast<size_t>(x)] != 0) certain = x, ++allowed;
  weights_.insert(weights_.end(), weights.begin(), weights.end());
  logScales_.push_back(logScale);
  certain_.push_back(allowed == 1 ? certain : -1);
  return classCount() - 1;
}

}  // namespace tessel
