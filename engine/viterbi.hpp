// The most probable state path (Viterbi) of the two-state chain: bin 0 in the
// background, every later bin weighed by its emission pair and entered by the
// transition table. Max-product in log space, exact for the fixed pairs (a
// weight of 0 excludes its state).
#pragma once

#include "binarray.hpp"
#include "emission.hpp"
#include "transition.hpp"

#include <cstdint>
#include <limits>

namespace tessel {

// Fills states with the most probable path. The state array holds each bin's
// two back pointers (bit 0: the better predecessor of background, bit 1: of
// foreground) until the trace back overwrites them with the states, so the
// path needs no memory beyond it. Ties go to the background.
template <EmissionModel Model>
void viterbiPath(const BinValueArray& binValues, const Model& model, const TransitionTable& T, StateArray& states) {
  const int32_t L = binValues.size();
  const int32_t* values = binValues.data();
  int32_t* path = states.data();
  const double lnT00 = T.logT[0][0], lnT01 = T.logT[0][1], lnT10 = T.logT[1][0], lnT11 = T.logT[1][1];
  // The best log weights of a path ending in each state, less the better of
  // the two, so they stay near 0 over any number of bins.
  double v0 = 0, v1 = -std::numeric_limits<double>::infinity();
  path[0] = 0;
  for (int32_t i = 1; i < L; ++i) {
    const EmissionPair& w = model.pairFor(values[i]);
    const double stay0 = v0 + lnT00, cross0 = v1 + lnT10;
    const double cross1 = v0 + lnT01, stay1 = v1 + lnT11;
    const bool from1to0 = cross0 > stay0, from1to1 = stay1 > cross1;
    // A weight of 0 leaves its state minus infinity; the other state is finite.
    double next0 = w.w0 == 0 ? -std::numeric_limits<double>::infinity() : (from1to0 ? cross0 : stay0) + w.logW0;
    double next1 = w.w1 == 0 ? -std::numeric_limits<double>::infinity() : (from1to1 ? stay1 : cross1) + w.logW1;
    const double best = next1 > next0 ? next1 : next0;
    v0 = next0 - best;
    v1 = next1 - best;
    path[i] = (from1to0 ? 1 : 0) | (from1to1 ? 2 : 0);
  }
  int32_t state = v1 > v0 ? 1 : 0;
  for (int32_t i = L - 1; i >= 1; --i) {
    const int32_t pointers = path[i];
    path[i] = state;
    state = (pointers >> state) & 1;
  }
  path[0] = 0;
}

}  // namespace tessel
