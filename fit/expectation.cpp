// Expectation step over the parts of the chains, on threads.
#include "expectation.hpp"

#include "threads.hpp"

#include <algorithm>
#include <atomic>

namespace tessel {

template <class ClassIndex>
double expectation(const ClassChains<ClassIndex>& chains, const ClassTable& table, const TransitionTable& transitions,
                   int64_t unitBins, ExpectationWork& work, ExpectedCounts& counts) {
  const ClassWeights* weights = table.weights.data();
  std::vector<ChainPartOf<ClassIndex>> parts;
  for (const std::vector<ClassIndex>& chromosome : chains.chromosomes)
    appendChainParts(chromosome.data(), static_cast<int64_t>(chromosome.size()), weights, PartBins, parts);
  std::vector<size_t> unitStart{0};
  for (size_t p = 0, bins = 0; p < parts.size(); ++p) {
    bins += static_cast<size_t>(parts[p].to - parts[p].from);
    if (bins >= static_cast<size_t>(unitBins) && p + 1 < parts.size()) unitStart.push_back(p + 1), bins = 0;
  }
  unitStart.push_back(parts.size());
  const size_t units = unitStart.size() - 1;
  const int classCount = static_cast<int>(table.weights.size());
  std::vector<ExpectedCounts> unitCounts(units, ExpectedCounts(classCount));
  // Each lane a thread with its own forward values, taking the units in turn.
  const int lanes = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(units), 1, std::max(work.threads, 1)));
  if (work.forward.size() < static_cast<size_t>(lanes)) work.forward.resize(static_cast<size_t>(lanes));
  std::atomic<size_t> next{0};
  forEachPart(lanes, lanes, [&](int64_t lane) {
    for (size_t u; (u = next.fetch_add(1)) < units;)
      for (size_t p = unitStart[u]; p < unitStart[u + 1]; ++p)
        addPosteriors(parts[p], weights, transitions, work.forward[static_cast<size_t>(lane)], unitCounts[u]);
  });
  for (const ExpectedCounts& unit : unitCounts) counts.add(unit);
  double logLikelihood = counts.scaledLogLikelihood;
  for (int c = 0; c < classCount; ++c)
    if (chains.binsOfClass[static_cast<size_t>(c)] > 0)
      logLikelihood += chains.binsOfClass[static_cast<size_t>(c)] * table.logTotals[static_cast<size_t>(c)];
  return logLikelihood + table.leftOutLogLikelihood;
}

template double expectation(const ClassChains<uint8_t>&, const ClassTable&, const TransitionTable&, int64_t,
                            ExpectationWork&, ExpectedCounts&);
template double expectation(const ClassChains<int32_t>&, const ClassTable&, const TransitionTable&, int64_t,
                            ExpectationWork&, ExpectedCounts&);

}  // namespace tessel
