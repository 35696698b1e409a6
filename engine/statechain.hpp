// A chain of up to 64 states, generic over what they mean: a start
// distribution and the transitions, either one dense K x K matrix or the
// product of independent factor chains. With factors of K_0, K_1, ... states a
// state is the mixed-radix number x = (x_0 K_1 + x_1) K_2 + x_2 ..., the first
// factor most significant (for two factors, x = a K_b + b), and
//   T(x, y) = T_0(x_0, y_0) T_1(x_1, y_1) ...
// so that a step costs K (K_0 + K_1 + ...) products instead of K^2: domain
// states times noise levels, or one condition's states times the other's. A
// dense chain is the chain of one factor.
//
// The numbers are the model's: the chain checks only their shape and that
// each is a finite number in [0, 1]. A row need not sum to 1 exactly; the
// posteriors, paths and expected counts are those of the matrix as given.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tessel {

inline constexpr int MostChainStates = 64;

// One factor chain: its number of states and its transition matrix, row by
// row (transitions[from * states + to]).
struct FactorChain {
  int states = 0;
  std::vector<double> transitions;

  double at(int from, int to) const { return transitions[static_cast<size_t>(from * states + to)]; }
};

// A set of states of a chain of at most 64, one bit a state.
struct StateMask {
  uint64_t bits = 0;

  bool contains(int state) const { return (bits >> state & 1u) != 0; }
  bool operator==(const StateMask&) const = default;
};

class StateChain {
 public:
  // start: the probability of each state at bin 0 (K = the product of the
  // factors' states); factors: one or more. Throws std::invalid_argument
  // naming what does not fit: no factor, a factor of no state, more than 64
  // states in all, a start or matrix of the wrong size, a value that is not
  // a finite number in [0, 1].
  StateChain(std::vector<double> start, std::vector<FactorChain> factors);

  // A dense chain: one factor of start.size() states.
  static StateChain dense(std::vector<double> start, std::vector<double> transitions);

  int states() const { return states_; }
  const std::vector<double>& start() const { return start_; }
  int factorCount() const { return static_cast<int>(factors_.size()); }
  const FactorChain& factor(int f) const { return factors_[static_cast<size_t>(f)]; }
  // How far apart two states are that differ by one in factor f: the product
  // of the states of the factors after it.
  int stride(int f) const { return strides_[static_cast<size_t>(f)]; }
  // The state of factor f within state x.
  int factorState(int x, int f) const { return x / strides_[static_cast<size_t>(f)] % factors_[static_cast<size_t>(f)].states; }
  // T(from, to): the product of the factors' entries, factor 0 first.
  double transition(int from, int to) const;

  // Every state of the chain.
  StateMask allStates() const;
  // The states not in mask.
  StateMask complement(StateMask mask) const { return StateMask{allStates().bits & ~mask.bits}; }
  // The states whose factor states (one a factor, in factor order) satisfy
  // test: e.g. "foreground" as every state whose domain factor is not 0, or
  // "differs" as every state whose two conditions' factors disagree.
  StateMask where(const std::function<bool(std::span<const int> factorStates)>& test) const;
  // The states whose factor f is in factorStates.
  StateMask whereFactor(int f, std::initializer_list<int> factorStates) const;

 private:
  int states_ = 0;
  std::vector<double> start_;
  std::vector<FactorChain> factors_;
  std::vector<int> strides_;
};

// The posterior of each state of factor f, from the posterior of every state
// of the chain (summed in state order): out holds factor(f).states values.
void factorPosterior(const StateChain& chain, std::span<const double> posterior, int f, std::span<double> out);

}  // namespace tessel
