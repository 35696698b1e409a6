// What a bin weighs under each state of a chain, by value class: every bin
// holds a class index (int32), and the table gives each class's weight under
// each state, scaled so that the largest is 1, with the logarithm of the scale
// kept apart for the likelihood (ln P(value | state) = ln weight + logScale).
// A weight of 0 rules its state out for the bins of the class. Bins without
// data are a class weighed 1 in every state.
//
// A class that rules every state out is the model's to refuse before it runs
// the chain: the chain weighs what it is given, and a bin that no state the
// chain can reach may hold is a fault of the caller (std::domain_error).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

class ClassEmissions {
 public:
  // A table for a chain of states states (1 to 64; std::invalid_argument otherwise).
  explicit ClassEmissions(int states);

  // A class from the logarithm of its probability under each state (minus
  // infinity: ruled out), scaled by the largest; returns its index. Throws
  // std::invalid_argument when the count is not the chain's, a value is NaN
  // or plus infinity, or every value is minus infinity.
  int32_t addLogProbabilities(std::span<const double> logProbabilities);
  // A class of weights already scaled (each in [0, 1], at least one above 0)
  // and the logarithm of their scale; throws std::invalid_argument otherwise.
  int32_t addScaled(std::span<const double> weights, double logScale);
  // The class of bins without data: weight 1 in every state, scale 1.
  int32_t addUnweighed();
  // Room for classes in all, so that adding them does not move the table.
  void reserve(int32_t classes);

  int states() const { return states_; }
  int32_t classCount() const { return static_cast<int32_t>(logScales_.size()); }
  // The states() weights of class c.
  const double* weightsOf(int32_t c) const { return weights_.data() + static_cast<size_t>(c) * static_cast<size_t>(states_); }
  double logScaleOf(int32_t c) const { return logScales_[static_cast<size_t>(c)]; }
  const std::vector<double>& logScales() const { return logScales_; }
  // The one state class c allows, or -1 when it allows more than one: a bin of
  // such a class fixes the chain's state, whatever came before.
  int certainStateOf(int32_t c) const { return certain_[static_cast<size_t>(c)]; }

 private:
  int32_t add(std::span<const double> weights, double logScale);

  int states_;
  std::vector<double> weights_;  // class by class
  std::vector<double> logScales_;
  std::vector<int> certain_;
};

}  // namespace tessel
