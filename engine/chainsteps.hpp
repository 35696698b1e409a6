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

class ChainSteps {
 public:
  explicit ChainSteps(const StateChain& chain);

  int states() const { return states_; }

  // out(y) = sum over x of in(x) T(x, y): the prediction of the next bin.
  void forward(const double* in, double* out) const;
  // out(y) = T(from, y): the prediction after a bin of certain state.
  void forwardFrom(int from, double* out) const;
  // out(x) = sum over y of T(x, y) in(y): the backward step. Applies the
  // factors from the last to the first; with beforeFirst, also leaves what
  // the factors after the first made of in (in them alone).
  void backward(const double* in, double* out, double* beforeFirst = nullptr) const;
  // Factor f's matrix alone, backward, along its digit.
  void backwardFactor(int f, const double* in, double* out) const;
  // out(x) = T(x, to), factor 0's entry times factor 1's and so on.
  void column(int to, double* out) const;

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
};

}  // namespace tessel
