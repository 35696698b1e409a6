// The chain of many states: its shape, checked once, and its state sets.
#include "statechain.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tessel {

namespace {

// The test is written as a negation so that NaN is refused too: every comparison with NaN is
// false. Infinities fall outside the range.
void requireProbabilities(const std::vector<double>& values, const std::string& what) {
  for (size_t i = 0; i < values.size(); ++i)
    if (!(values[i] >= 0 && values[i] <= 1))
      throw std::invalid_argument(what + " value " + std::to_string(i) + " is not a number in [0, 1]");
}

}  // namespace

StateChain::StateChain(std::vector<double> start, std::vector<FactorChain> factors)
    : start_(std::move(start)), factors_(std::move(factors)) {
  if (factors_.empty()) throw std::invalid_argument("a state chain needs at least one factor chain");
  // The product is kept in 64 bits and tested after each factor. It is at most 64 before a
  // multiplication, so even a factor with the largest int of states can't overflow it.
  int64_t states = 1;
  for (size_t f = 0; f < factors_.size(); ++f) {
    const FactorChain& factor = factors_[f];
    const std::string name = "factor chain " + std::to_string(f);
    if (factor.states < 1) throw std::invalid_argument(name + " has no state");
    states *= factor.states;
    if (states > MostChainStates)
      throw std::invalid_argument("a state chain has at most " + std::to_string(MostChainStates) + " states");
    // The factor has passed the limit on states by now, so its square is small.
    if (factor.transitions.size() != static_cast<size_t>(factor.states) * static_cast<size_t>(factor.states))
      throw std::invalid_argument(name + " has " + std::to_string(factor.transitions.size()) +
                                  " transitions for " + std::to_string(factor.states) + " states");
    requireProbabilities(factor.transitions, name + " transition");
  }
  states_ = static_cast<int>(states);
  if (start_.size() != static_cast<size_t>(states_))
    throw std::invalid_argument("the start distribution has " + std::to_string(start_.size()) + " values for " +
                                std::to_string(states_) + " states");
  requireProbabilities(start_, "start");
  strides_.assign(factors_.size(), 1);
  // Built from the last factor, whose stride is 1, towards the first. Factors of 2, 3 and 4 states
  // get strides 12, 4 and 1, so state 17 has factor states 1, 1 and 1.
  for (size_t f = factors_.size() - 1; f > 0; --f) strides_[f - 1] = strides_[f] * factors_[f].states;
}

StateChain StateChain::dense(std::vector<double> start, std::vector<double> transitions) {
  // Counted before start is moved from. An empty start gives a factor of 0 states, which the
  // constructor refuses.
  const int states = static_cast<int>(start.size());
  return StateChain(std::move(start), {FactorChain{states, std::move(transitions)}});
}

// With two factors of 2 states each, transition(1, 2) is T_0(0, 1) T_1(1, 0).
double StateChain::transition(int from, int to) const {
  double t = 1;
  for (int f = 0; f < factorCount(); ++f) t *= factors_[static_cast<size_t>(f)].at(factorState(from, f), factorState(to, f));
  return t;
}

StateMask StateChain::allStates() const {
  // Shifting a 64-bit number by 64 is undefined, so a full chain has its own case. Three states
  // give 8 - 1, the bits 111.
  return StateMask{states_ == 64 ? ~uint64_t{0} : (uint64_t{1} << states_) - 1};
}

StateMask StateChain::where(const std::function<bool(std::span<const int> factorStates)>& test) const {
  StateMask mask;
  // One buffer serves every state, so test must not keep its span after returning.
  std::vector<int> digits(factors_.size());
  for (int x = 0; x < states_; ++x) {
    for (int f = 0; f < factorCount(); ++f) digits[static_cast<size_t>(f)] = factorState(x, f);
    if (test(digits)) mask.bits |= uint64_t{1} << x;
  }
  return mask;
}

// A listed state that the factor doesn't have matches nothing, and an empty list gives an empty
// mask. The index f is not checked.
StateMask StateChain::whereFactor(int f, std::initializer_list<int> factorStates) const {
  return where([&](std::span<const int> digits) {
    for (int s : factorStates)
      if (digits[static_cast<size_t>(f)] == s) return true;
    return false;
  });
}

// The sums build up in out, so it is zeroed first and must not overlap posterior. With two factors
// of 2 states, out[0] for factor 0 is posterior[0] + posterior[1].
void factorPosterior(const StateChain& chain, std::span<const double> posterior, int f, std::span<double> out) {
  const int n = chain.factor(f).states;
  for (int a = 0; a < n; ++a) out[static_cast<size_t>(a)] = 0;
  for (int x = 0; x < chain.states(); ++x) out[static_cast<size_t>(chain.factorState(x, f))] += posterior[static_cast<size_t>(x)];
}

}  // namespace tessel
