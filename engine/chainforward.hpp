// The forward pass of the chain of many states, checkpointed: the filtered
// state probabilities of every bin (normalised to sum 1, so no logarithm or
// exponential is taken a bin a state) are kept only at the first bin of every
// block of C bins, and a block's values are computed again from its
// checkpoint when the backward pass, the sampler or the fit reaches it. The
// memory is 8 K / C bytes a bin for the checkpoints (0.875 for 28 states and C
// = 256) and 8 K C bytes for the block in hand; every run and every C gives
// the same doubles, since a block starts from the very values the first pass
// kept.
//
// Order of the sums: a step applies the factors' matrices one after another
// (factor 0 first), each entry summed over the factor's states in ascending
// order; the weighed values are summed in state order, and each is then
// divided by that sum (times its reciprocal: divideBySum, chainsteps.hpp).
#pragma once

#include "chainsteps.hpp"
#include "classemissions.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

inline constexpr int32_t DefaultCheckpointBins = 256;

// What every pass of the chain (posterior, Viterbi, sampled path, expected
// counts) checks of what it is given and does the same way.

// Throws std::invalid_argument naming the first bin whose class the table
// does not hold, or when the table is not of the chain's states.
void checkClasses(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions);
// Throws std::invalid_argument when a path (one state a bin) is shorter than
// the bins.
void requirePathBins(size_t states, size_t bins);
// Throws std::invalid_argument when a state set's array (one value a bin) is
// shorter than the bins.
void requireSetArrayBins(size_t values, size_t bins);
// Throws std::invalid_argument unless the checkpoints lie one bin apart or more.
void requireCheckpointBins(int32_t checkpointBins);

// Throws the std::domain_error of a bin that the chain gives probability 0:
// its class rules out every state the chain can be in there.
[[noreturn]] void impossibleBin(int64_t bin, int32_t classIndex);

// value plus every bin's class scale, added bin by bin from bin 0: the
// log-likelihood of the bins from the sum of their normalisers.
inline double withBinScales(double value, std::span<const int32_t> classes, const ClassEmissions& emissions) {
  for (const int32_t c : classes) value += emissions.logScaleOf(c);
  return value;
}

// A bin's backward values beta kept on the states its forward values alpha
// allow (a state the data before rule out weighs nothing in any posterior,
// and its backward values must not crowd the others out of the doubles) and
// normalised to sum 1; returns their sum before. Nothing left is the
// impossible bin of classIndex.
inline double keepAllowed(const double* alpha, double* beta, int K, int64_t bin, int32_t classIndex) {
  double sum = 0;
  for (int x = 0; x < K; ++x) {
    if (alpha[x] == 0) beta[x] = 0;
    sum += beta[x];
  }
  if (!(sum > 0)) impossibleBin(bin, classIndex);
  divideBySum(beta, beta, K, sum);
  return sum;
}

// A bin's posterior weights alpha(x) beta(x) into weighed; returns their sum,
// the bin's posterior normaliser. A sum of 0 is the impossible bin of classIndex.
inline double posteriorWeights(const double* alpha, const double* beta, double* weighed, int K, int64_t bin,
                               int32_t classIndex) {
  double denominator = 0;
  for (int x = 0; x < K; ++x) {
    weighed[x] = alpha[x] * beta[x];
    denominator += weighed[x];
  }
  if (!(denominator > 0)) impossibleBin(bin, classIndex);
  return denominator;
}

// The memory of a forward pass, which a caller may keep from one pass to the next.
struct ForwardStorage {
  std::vector<double> checkpoints;  // K a block
  std::vector<double> block;        // K a bin of the block in hand
};

class ForwardBlocks {
 public:
  ForwardBlocks(const StateChain& chain, const ClassEmissions& emissions, int32_t checkpointBins,
                ForwardStorage& storage);

  // The forward pass over the bins from .. to - 1 of classOf: from the start
  // distribution when stateBefore is -1, else from that state at the bin
  // before from. Keeps the checkpoints and returns the sum of the logarithms of
  // the normalisers (the log-likelihood less the classes' scales).
  double run(const int32_t* classOf, int64_t from, int64_t to, int stateBefore);

  int64_t from() const { return from_; }
  int64_t to() const { return to_; }
  int64_t blockCount() const { return blocks_; }
  int64_t blockFirst(int64_t b) const { return from_ + b * checkpointBins_; }
  int64_t blockEnd(int64_t b) const;
  // The forward values of block b computed again: K doubles a bin, from the
  // block's first bin; valid until the next call.
  const double* block(int64_t b);
  // The memory kept for the checkpoints and the block, in bytes.
  size_t bytes() const;
  // The chain's steps, for the passes that go on from these values.
  const ChainSteps& steps() const { return steps_; }

 private:
  const StateChain& chain_;
  const ClassEmissions& emissions_;
  ChainSteps steps_;
  int32_t checkpointBins_;
  const int32_t* classOf_ = nullptr;
  int64_t from_ = 0, to_ = 0, blocks_ = 0;
  ForwardStorage& storage_;
};

}  // namespace tessel
