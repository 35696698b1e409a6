// The expected counts of the chain of many states over its value classes,
// for an expectation step of the fit: every (class, state) occupancy, the
// expected transitions of each factor chain and the log-likelihood, over parts
// of chromosomes that a forward-backward can take alone (fit/expectation runs
// the parts on threads and adds their counts in order).
//
// A part is the bins from .. to - 1 of one chromosome: the first from bin 0
// and the start distribution (stateBefore -1), every later one after a bin of
// certain state (a class that allows one state), which fixes the forward
// values whatever came before. The same forward pass with its checkpoints as
// the posterior (chainforward.hpp); the pair posteriors of bins i and i + 1,
// for each factor f,
//   xi_f(a, b) = T_f(a, b) sum over the other digits of alpha_i(x) v_f(y) / Z,
// with v_f the next bin's weight times its backward values carried back
// through every factor but f, and Z the bin's posterior normaliser.
#pragma once

#include "chainforward.hpp"
#include "classemissions.hpp"
#include "forwardbackward.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <vector>

namespace tessel {

struct StateChainCounts {
  StateChainCounts(const StateChain& chain, int32_t classCount);

  int states;
  std::vector<double> occupancy;                 // [class * states + state], summed posteriors
  std::vector<double> start;                     // each state's posterior at bin 0, summed over chromosomes
  std::vector<std::vector<double>> transitions;  // a factor each: [from * K_f + to], summed over the bin pairs
  double scaledLogLikelihood = 0;                // with the classes' weights as scaled, before their scales
  int64_t weighedBins = 0;                       // every bin of every part

  double occupancyOf(int32_t c, int state) const {
    return occupancy[static_cast<size_t>(c) * static_cast<size_t>(states) + static_cast<size_t>(state)];
  }
  // Adds the counts of another stretch of bins, element by element.
  void add(const StateChainCounts& other);
};

// The parts of a chromosome of binCount bins: one from bin 0, then one after
// the first bin of certain state at or after every multiple of partBins (the
// last bin begins none). They follow from the classes and the table alone.
void appendStateChainParts(const int32_t* classOf, int64_t binCount, const ClassEmissions& emissions,
                           int64_t partBins, std::vector<WideChainPart>& parts);

// What a thread keeps between parts: its forward pass's checkpoints and block.
struct ChainCountsWork {
  ForwardStorage forward;
};

// Adds the counts of one part. Throws the std::domain_error of a bin of
// probability 0 (classemissions.hpp).
void addChainPart(const WideChainPart& part, const StateChain& chain, const ClassEmissions& emissions,
                  ChainCountsWork& work, StateChainCounts& counts, int32_t checkpointBins = DefaultCheckpointBins);

}  // namespace tessel
