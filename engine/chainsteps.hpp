// One step of the chain of many states, factor by factor: what the forward
// pass, the backward pass, the sampler and Viterbi do to a vector of K values
// between two bins. Each factor's matrix acts along its own digit of the state
// (chainforward.hpp says in which order), so a step costs K (K_0 + K_1 + ...)
// products; a dense chain is one factor of K.
#pragma once

#include "statechain.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace tessel {

// Room for the values of every state.
using StateValues = std::array<double, MostChainStates>;

// out = in / sum, each value times the reciprocal of sum; below 2^-1000,
// whose reciprocal would overflow, each value divided by sum instead. The
// normalisation of every vector of the chain's recursions.
inline void divideBySum(const double* in, double* out, int K, double sum) {
  if (sum >= 0x1p-1000) {
    const double scale = 1 / sum;
    for (int x = 0; x < K; ++x) out[x] = in[x] * scale;
  } else {
    for (int x = 0; x < K; ++x) out[x] = in[x] / sum;
  }
}

class ChainSteps {
 public:
  explicit ChainSteps(const StateChain& chain);

  int states() const { return states_; }

  int factorCount() const { return static_cast<int>(factors_.size()); }

  // out(y) = sum over x of in(x) T(x, y): the prediction of the next bin.
  // Applies the factors from the first to the last.
  void forward(const double* in, double* out) const;
  // out(x) = sum over y of T(x, y) in(y): the backward step. Applies the
  // factors from the last to the first; with beforeFirst, also leaves there
  // what the factors after the first made of in (in itself for one factor).
  void backward(const double* in, double* out, double* beforeFirst = nullptr) const;
  // The backward step through every factor but f, the last first.
  void backwardExcept(int f, const double* in, double* out) const;
  // T(x, to) of every x: the product of the factors' entries, factor 0's first.
  const double* column(int to) const { return columns_.data() + static_cast<size_t>(to) * static_cast<size_t>(states_); }

  // out[a * n + b] = the sum over the other digits of alpha(x) v(y), x with
  // digit a of factor f and y with digit b, the rest of x and y alike: what a
  // bin pair's posterior is for factor f's transitions, before the matrix
  // entry. Summed over the factors before f, then those after it, in order.
  void pairProducts(int f, const double* alpha, const double* v, double* out) const;

  // Max-product in log space: out(y) = max over x of in(x) + ln T(x, y), and
  // from(y) the x taken. The factors are maximised one after another, the last
  // first, so that among predecessors of equal sums the one of the lowest
  // number wins (each factor keeps the lowest of its equal states).
  void forwardMax(const double* in, double* out, uint8_t* from) const;

 private:
  struct Factor {
    int states, stride, outer;
    std::vector<double> t, tTransposed, logT;
  };
  int states_;
  std::vector<Factor> factors_;
  std::vector<double> columns_;  // K a state
};

}  // namespace tessel
