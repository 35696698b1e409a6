// Forward filtering, backward sampling of the chain of many states.
#include "chainsampler.hpp"

#include "chainsteps.hpp"

namespace tessel {

namespace {

// The state a draw of u takes from weights, and the weights' total.
int drawFrom(const double* weights, int K, double u, double& total) {
  double running[MostChainStates];
  double sum = 0;
  for (int x = 0; x < K; ++x) {
    sum += weights[x];
    running[x] = sum;
  }
  total = sum;
  const double target = u * sum;
  for (int x = 0; x < K; ++x)
    if (target < running[x]) return x;
  // u x sum rounded up to the sum: the last state of weight above 0.
  for (int x = K; x-- > 0;)
    if (weights[x] > 0) return x;
  return 0;
}

}  // namespace

double sampleChainPath(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions,
                       std::span<int32_t> states, Generator& g, const SampleRequest& request) {
  checkClasses(classes, chain, emissions);
  const int64_t L = static_cast<int64_t>(classes.size());
  requirePathBins(states.size(), classes.size());
  for (const MaskProbabilities& m : request.conditional) requireSetArrayBins(m.probabilities.size(), classes.size());
  if (L == 0) return 0;
  const int K = chain.states();
  ForwardStorage storage;
  ForwardBlocks forward(chain, emissions, request.checkpointBins, storage);
  const double logLikelihood = withBinScales(forward.run(classes.data(), 0, L, -1), classes, emissions);

  const ChainSteps& steps = forward.steps();
  StateValues weights;
  int next = -1;  // the state drawn for the bin after
  for (int64_t b = forward.blockCount(); b-- > 0;) {
    const double* block = forward.block(b);
    const int64_t first = forward.blockFirst(b);
    for (int64_t i = forward.blockEnd(b); i-- > first;) {
      const double* alpha = block + (i - first) * K;
      if (next < 0) {
        for (int x = 0; x < K; ++x) weights[static_cast<size_t>(x)] = alpha[x];
      } else {
        const double* column = steps.column(next);
        for (int x = 0; x < K; ++x) weights[static_cast<size_t>(x)] = alpha[x] * column[x];
      }
      g.advance();
      double total;
      next = drawFrom(weights.data(), K, g.uniform(), total);
      if (!(total > 0)) impossibleBin(i, classes[static_cast<size_t>(i)]);
      states[static_cast<size_t>(i)] = next;
      for (const MaskProbabilities& m : request.conditional) {
        double sum = 0;
        for (int x = 0; x < K; ++x)
          if (m.mask.contains(x)) sum += weights[static_cast<size_t>(x)];
        m.probabilities[static_cast<size_t>(i)] = sum / total;
      }
    }
  }
  return logLikelihood;
}

}  // namespace tessel
