// Viterbi of the chain of many states, checkpointed.
#include "chainviterbi.hpp"

#include "chainsteps.hpp"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// The logarithms of the classes' weights, each class's taken when a bin of it
// is first met.
class LogWeights {
 public:
  LogWeights(const ClassEmissions& emissions)
      : emissions_(emissions), K_(emissions.states()),
        values_(static_cast<size_t>(emissions.classCount()) * static_cast<size_t>(K_)),
        known_(static_cast<size_t>(emissions.classCount())) {}

  const double* of(int32_t c) {
    double* values = values_.data() + static_cast<size_t>(c) * static_cast<size_t>(K_);
    if (!known_[static_cast<size_t>(c)]) {
      const double* weights = emissions_.weightsOf(c);
      for (int x = 0; x < K_; ++x) values[x] = std::log(weights[x]);
      known_[static_cast<size_t>(c)] = 1;
    }
    return values;
  }

 private:
  const ClassEmissions& emissions_;
  int K_;
  std::vector<double> values_;
  std::vector<uint8_t> known_;
};

// The best log weights of paths ending in each state at one bin, less the
// largest, and what the largest was.
double normalise(double* v, int K) {
  double best = v[0];
  for (int x = 1; x < K; ++x)
    if (v[x] > best) best = v[x];
  for (int x = 0; x < K; ++x) v[x] -= best;
  return best;
}

}  // namespace

double chainViterbi(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                    std::span<int32_t> states, int32_t checkpointBins) {
  checkClasses(classes, chain, emissions);
  const int64_t L = static_cast<int64_t>(classes.size());
  requirePathBins(states.size(), classes.size());
  requireCheckpointBins(checkpointBins);
  if (L == 0) return 0;
  const int K = chain.states();
  const ChainSteps steps(chain);
  LogWeights logWeights(emissions);
  StateValues logStart;
  for (int x = 0; x < K; ++x) logStart[static_cast<size_t>(x)] = std::log(chain.start()[static_cast<size_t>(x)]);

  // Block b holds the bins from b C on; its checkpoint (b > 0) is the best
  // log weights of the bin before it.
  const int64_t C = checkpointBins;
  const int64_t blocks = (L + C - 1) / C;
  std::vector<double> checkpoints(static_cast<size_t>(blocks) * static_cast<size_t>(K));
  std::vector<uint8_t> pointers(static_cast<size_t>(std::min(C, L)) * static_cast<size_t>(K));

  // Bin i's best log weights from those of bin i - 1 (into v, pointers into from).
  const auto weighBin = [&](int64_t i, const double* before, double* v, uint8_t* from) {
    const double* logW = logWeights.of(classes[static_cast<size_t>(i)]);
    if (i == 0) {
      for (int x = 0; x < K; ++x) v[x] = logStart[static_cast<size_t>(x)] + logW[x];
    } else {
      steps.forwardMax(before, v, from);
      for (int x = 0; x < K; ++x) v[x] += logW[x];
    }
    const double best = normalise(v, K);
    if (best == -std::numeric_limits<double>::infinity()) impossibleBin(i, classes[static_cast<size_t>(i)]);
    return best;
  };

  // The best log weights of the bin in hand and of the one before, swapped a bin.
  StateValues values[2];
  double* v = values[0].data();
  double* before = values[1].data();
  uint8_t unused[MostChainStates];
  double logProbability = 0;
  for (int64_t i = 0; i < L; ++i) {
    if (i > 0 && i % C == 0)
      for (int x = 0; x < K; ++x) checkpoints[static_cast<size_t>(i / C * K + x)] = v[x];
    std::swap(v, before);
    logProbability += weighBin(i, before, v, unused);
  }
  int state = 0;
  for (int x = 1; x < K; ++x)
    if (v[x] > v[state]) state = x;
  logProbability = withBinScales(logProbability, classes, emissions);

  // The trace back, block by block from the last: each block's pointers from
  // its checkpoint again, then its states from the state of its last bin.
  for (int64_t b = blocks; b-- > 0;) {
    const int64_t first = b * C, end = std::min(L, first + C);
    if (b > 0)
      for (int x = 0; x < K; ++x) v[x] = checkpoints[static_cast<size_t>(b * K + x)];
    for (int64_t i = first; i < end; ++i) {
      std::swap(v, before);
      weighBin(i, before, v, pointers.data() + (i - first) * K);
    }
    for (int64_t i = end; i-- > first;) {
      states[static_cast<size_t>(i)] = state;
      if (i > 0) state = pointers[static_cast<size_t>((i - first) * K + state)];
    }
  }
  return logProbability;
}

}  // namespace tessel
