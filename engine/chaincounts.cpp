// The expected counts of the chain of many states, part by part.
#include "chaincounts.hpp"

#include "chainsteps.hpp"

#include <limits>
#include <stdexcept>

namespace tessel {

StateChainCounts::StateChainCounts(const StateChain& chain, int32_t classCount)
    : states(chain.states()),
      occupancy(static_cast<size_t>(classCount) * static_cast<size_t>(chain.states())),
      start(static_cast<size_t>(chain.states())) {
  for (int f = 0; f < chain.factorCount(); ++f) {
    const size_t n = static_cast<size_t>(chain.factor(f).states);
    transitions.emplace_back(n * n);
  }
}

void StateChainCounts::add(const StateChainCounts& other) {
  for (size_t k = 0; k < occupancy.size(); ++k) occupancy[k] += other.occupancy[k];
  for (size_t x = 0; x < start.size(); ++x) start[x] += other.start[x];
  for (size_t f = 0; f < transitions.size(); ++f)
    for (size_t k = 0; k < transitions[f].size(); ++k) transitions[f][k] += other.transitions[f][k];
  scaledLogLikelihood += other.scaledLogLikelihood;
  weighedBins += other.weighedBins;
}

void appendStateChainParts(const int32_t* classOf, int64_t binCount, const ClassEmissions& emissions,
                           int64_t partBins, std::vector<WideChainPart>& parts) {
  if (binCount <= 0) return;
  WideChainPart part{classOf, 0, binCount, -1};
  // As the chain of two states cuts its chromosomes: after the first certain
  // bin at or after each multiple of partBins, one part for multiples that
  // share it.
  for (int64_t target = partBins; target < binCount - 1;) {
    int64_t i = target;
    while (i < binCount - 1 && emissions.certainStateOf(classOf[i]) < 0) ++i;
    if (i >= binCount - 1) break;
    part.to = i + 1;
    parts.push_back(part);
    part = WideChainPart{classOf, i + 1, binCount, emissions.certainStateOf(classOf[i])};
    target = (i / partBins + 1) * partBins;
  }
  parts.push_back(part);
}

namespace {

// The pair sums of every factor over one part.
class PairSums {
 public:
  PairSums(const StateChain& chain, const ChainSteps& steps) : chain_(chain), steps_(steps) {
    for (int f = 0; f < chain.factorCount(); ++f) {
      const size_t n = static_cast<size_t>(chain.factor(f).states);
      sums_.emplace_back(n * n);
    }
  }

  // The pairs of a bin of forward values alpha and the next bin's weighed
  // backward values next (its weights times its backward values; exceptFirst:
  // those carried back through every factor but the first), each over the
  // pairs' total: nextSum (what the bin's backward values summed to before
  // their normalisation) times denominator (the bin's posterior normaliser).
  void add(const double* alpha, const double* next, const double* exceptFirst, double nextSum, double denominator) {
    // Both normally well within the doubles: the product of their
    // reciprocals, else a division a pair.
    const double scale = (1 / nextSum) * (1 / denominator);
    const bool divide = !(scale < std::numeric_limits<double>::infinity());
    StateValues carried;
    double products[MostChainStates * MostChainStates];
    for (int f = 0; f < chain_.factorCount(); ++f) {
      if (f > 0) steps_.backwardExcept(f, next, carried.data());
      steps_.pairProducts(f, alpha, f == 0 ? exceptFirst : carried.data(), products);
      const FactorChain& factor = chain_.factor(f);
      const int n = factor.states;
      std::vector<double>& sums = sums_[static_cast<size_t>(f)];
      for (int k = 0; k < n * n; ++k) {
        const double t = factor.transitions[static_cast<size_t>(k)];
        if (t == 0) continue;
        const double m = products[k];
        sums[static_cast<size_t>(k)] += divide ? t * m / nextSum / denominator : t * m * scale;
      }
    }
  }

  void addTo(StateChainCounts& counts) const {
    for (size_t f = 0; f < sums_.size(); ++f)
      for (size_t k = 0; k < sums_[f].size(); ++k) counts.transitions[f][k] += sums_[f][k];
  }

 private:
  const StateChain& chain_;
  const ChainSteps& steps_;
  std::vector<std::vector<double>> sums_;
};

}  // namespace

void addChainPart(const WideChainPart& part, const StateChain& chain, const ClassEmissions& emissions,
                  ChainCountsWork& work, StateChainCounts& counts, int32_t checkpointBins) {
  if (part.to <= part.from) return;
  const int K = chain.states();
  ForwardBlocks forward(chain, emissions, checkpointBins, work.forward);
  counts.scaledLogLikelihood += forward.run(part.classOf, part.from, part.to, part.stateBefore);
  counts.weighedBins += part.to - part.from;

  const ChainSteps& steps = forward.steps();
  PairSums pairs(chain, steps);
  // At the top of each bin: what the bin after carried back (all 1 after the
  // part's last bin), and what it weighed (its weights times its backward values).
  StateValues beta, weighed, weighedExceptFirst, posterior;
  for (int x = 0; x < K; ++x) beta[static_cast<size_t>(x)] = 1;
  bool pairAfter = false;
  for (int64_t b = forward.blockCount(); b-- > 0;) {
    const double* block = forward.block(b);
    const int64_t first = forward.blockFirst(b);
    for (int64_t i = forward.blockEnd(b); i-- > first;) {
      const double* alpha = block + (i - first) * K;
      const int32_t c = part.classOf[i];
      // The bin's backward values as the posterior keeps them.
      const double carriedSum = keepAllowed(alpha, beta.data(), K, i, c);
      const double denominator = posteriorWeights(alpha, beta.data(), posterior.data(), K, i, c);
      if (pairAfter) pairs.add(alpha, weighed.data(), weighedExceptFirst.data(), carriedSum, denominator);
      divideBySum(posterior.data(), posterior.data(), K, denominator);
      double* occupancy = counts.occupancy.data() + static_cast<size_t>(c) * static_cast<size_t>(K);
      for (int x = 0; x < K; ++x) occupancy[x] += posterior[static_cast<size_t>(x)];
      if (i == part.from && part.stateBefore < 0) {
        for (int x = 0; x < K; ++x) counts.start[static_cast<size_t>(x)] += posterior[static_cast<size_t>(x)];
        break;
      }
      const double* weights = emissions.weightsOf(c);
      for (int x = 0; x < K; ++x) weighed[static_cast<size_t>(x)] = weights[x] * beta[static_cast<size_t>(x)];
      steps.backward(weighed.data(), beta.data(), weighedExceptFirst.data());
      pairAfter = true;
    }
  }
  if (part.stateBefore >= 0) {
    // The pairs of the certain bin before the part and its first bin: the
    // forward values of that state alone, whose backward value is then 1.
    StateValues before{};
    before[static_cast<size_t>(part.stateBefore)] = 1;
    const double carriedSum = keepAllowed(before.data(), beta.data(), K, part.from - 1, part.classOf[part.from - 1]);
    pairs.add(before.data(), weighed.data(), weighedExceptFirst.data(), carriedSum, 1.0);
  }
  pairs.addTo(counts);
}

}  // namespace tessel
