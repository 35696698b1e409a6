// Expectation step over the parts of the chains, on threads.
#include "expectation.hpp"

#include "threads.hpp"

#include <algorithm>
#include <atomic>

namespace tessel {

namespace {

// The parts grouped into units of at least unitBins bins, each unit's counts
// (made by zero) filled by addPart(part, lane, counts) on the lane that takes
// it, then added to counts in unit order: the same sums on any number of
// threads.
template <class Part, class Counts, class Lane, class Zero, class AddPart>
void addByUnits(const std::vector<Part>& parts, int64_t unitBins, int threads, std::vector<Lane>& laneWork,
                Zero&& zero, AddPart&& addPart, Counts& counts) {
  std::vector<size_t> unitStart{0};
  for (size_t p = 0, bins = 0; p < parts.size(); ++p) {
    bins += static_cast<size_t>(parts[p].to - parts[p].from);
    if (bins >= static_cast<size_t>(unitBins) && p + 1 < parts.size()) unitStart.push_back(p + 1), bins = 0;
  }
  unitStart.push_back(parts.size());
  const size_t units = unitStart.size() - 1;
  std::vector<Counts> unitCounts(units, zero());
  // Each lane a thread with its own memory, taking the units in turn.
  const int lanes = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(units), 1, std::max(threads, 1)));
  if (laneWork.size() < static_cast<size_t>(lanes)) laneWork.resize(static_cast<size_t>(lanes));
  std::atomic<size_t> next{0};
  forEachPart(lanes, lanes, [&](int64_t lane) {
    for (size_t u; (u = next.fetch_add(1)) < units;)
      for (size_t p = unitStart[u]; p < unitStart[u + 1]; ++p)
        addPart(parts[p], laneWork[static_cast<size_t>(lane)], unitCounts[u]);
  });
  for (const Counts& unit : unitCounts) counts.add(unit);
}

// The log-likelihood from the scaled one: each class's bins 1 .. L-1 times the
// logarithm of its scale, then what the classes leave out.
double withClassScales(double scaled, const std::vector<double>& binsOfClass, const std::vector<double>& logScales) {
  double logLikelihood = scaled;
  // A class beyond those the chains were added with holds no bin.
  for (size_t c = 0; c < std::min(logScales.size(), binsOfClass.size()); ++c)
    if (binsOfClass[c] > 0) logLikelihood += binsOfClass[c] * logScales[c];
  return logLikelihood;
}

}  // namespace

template <class ClassIndex>
double expectation(const ClassChains<ClassIndex>& chains, const ClassTable& table, const TransitionTable& transitions,
                   int64_t unitBins, ExpectationWork& work, ExpectedCounts& counts) {
  const ClassWeights* weights = table.weights.data();
  std::vector<ChainPartOf<ClassIndex>> parts;
  for (const std::vector<ClassIndex>& chromosome : chains.chromosomes)
    appendChainParts(chromosome.data(), static_cast<int64_t>(chromosome.size()), weights, PartBins, parts);
  const int classCount = static_cast<int>(table.weights.size());
  addByUnits(
      parts, unitBins, work.threads, work.forward, [&] { return ExpectedCounts(classCount); },
      [&](const ChainPartOf<ClassIndex>& part, ForwardValues& forward, ExpectedCounts& unit) {
        addPosteriors(part, weights, transitions, forward, unit);
      },
      counts);
  return withClassScales(counts.scaledLogLikelihood, chains.binsOfClass, table.logTotals) + table.leftOutLogLikelihood;
}

double expectation(const ClassChains<int32_t>& chains, const StateChainTable& table, int64_t unitBins,
                   ExpectationWork& work, StateChainCounts& counts) {
  std::vector<WideChainPart> parts;
  for (const std::vector<int32_t>& chromosome : chains.chromosomes)
    appendStateChainParts(chromosome.data(), static_cast<int64_t>(chromosome.size()), table.emissions, PartBins, parts);
  addByUnits(
      parts, unitBins, work.threads, work.chainWork,
      [&] { return StateChainCounts(table.chain, table.emissions.classCount()); },
      [&](const WideChainPart& part, ChainCountsWork& lane, StateChainCounts& unit) {
        addChainPart(part, table.chain, table.emissions, lane, unit);
      },
      counts);
  double logLikelihood = withClassScales(counts.scaledLogLikelihood, chains.binsOfClass, table.emissions.logScales());
  // The chain weighs every chromosome's bin 0 too.
  for (const std::vector<int32_t>& chromosome : chains.chromosomes)
    if (!chromosome.empty()) logLikelihood += table.emissions.logScaleOf(chromosome[0]);
  return logLikelihood + table.leftOutLogLikelihood;
}

template double expectation(const ClassChains<uint8_t>&, const ClassTable&, const TransitionTable&, int64_t,
                            ExpectationWork&, ExpectedCounts&);
template double expectation(const ClassChains<int32_t>&, const ClassTable&, const TransitionTable&, int64_t,
                            ExpectationWork&, ExpectedCounts&);

}  // namespace tessel
