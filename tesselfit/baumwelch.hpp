// The Baum-Welch loop: expectation by forward-backward with the program's own
// emission table, maximisation of the rates by the model and of the
// transitions in closed form, until the log-likelihood settles.
#pragma once

#include "domain.hpp"
#include "fitmodel.hpp"
#include "forwardbackward.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tessel {

struct FitOptions {
  int maxIterations = 200;
  double tolerance = 1e-6;  // relative change of the log-likelihood
  double stayCap = 1;       // the stay probability of the capped width
  int threads = 1;
};

template <class Rates>
struct FitValues {
  Rates rates;
  ChainTransitions chain;
};

template <class Rates>
struct FitOutcome {
  FitValues<Rates> values;
  double logLikelihood = 0;
  int iterations = 0;
  bool converged = false;
  double lastChange = 0;      // relative change of the last iteration
  double uncappedStay = 0;    // the stay probability the last counts give before the cap
};

// The number of bins 1 .. L-1 of each class over every chromosome.
inline std::vector<double> weighedBinsOfClass(const std::vector<ChromosomeClasses>& chromosomes, int classCount) {
  std::vector<double> bins(static_cast<size_t>(classCount));
  for (const ChromosomeClasses& chromosome : chromosomes) {
    std::vector<int64_t> counted(static_cast<size_t>(classCount));
    for (size_t i = 1; i < chromosome.classOf.size(); ++i) ++counted[chromosome.classOf[i]];
    for (int c = 0; c < classCount; ++c) bins[static_cast<size_t>(c)] += static_cast<double>(counted[static_cast<size_t>(c)]);
  }
  return bins;
}

// What the expectation steps keep between iterations: the forward values of
// each thread's part in hand.
struct ExpectationWork {
  int threads = 1;
  int64_t partBins = int64_t(1) << 18;  // a part begins after a certain bin past every multiple of this
  std::vector<ForwardValues> forward;
};

// One expectation step: the expected counts of every chromosome and the
// log-likelihood of the values under values. The chromosomes are cut into
// parts that depend on the values and the weights alone, each part's counts
// are summed on its own and the parts are added in order, so the result is
// the same on any number of threads.
template <class Model>
double expectation(const std::vector<ChromosomeClasses>& chromosomes, const std::vector<double>& binsOfClass,
                   const FitValues<typename Model::Rates>& values, ExpectationWork& work, ExpectedCounts& counts) {
  const typename Model::Emission emission(values.rates);
  std::vector<ClassWeights> weights(Model::ClassCount);
  for (int c = 0; c < Model::ClassCount; ++c)
    weights[static_cast<size_t>(c)] = {{emission.pairOfClass(c).w0, emission.pairOfClass(c).w1}};
  const TransitionTable table = transitionOf(values.chain).table;
  std::vector<ChainPart> parts;
  for (const ChromosomeClasses& chromosome : chromosomes)
    appendChainParts(chromosome.classOf.data(), static_cast<int64_t>(chromosome.classOf.size()), weights.data(),
                     work.partBins, parts);
  std::vector<ExpectedCounts> partCounts(parts.size(), ExpectedCounts(Model::ClassCount));
  // Each lane a thread with its own forward values, taking the parts in turn.
  const int lanes = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(parts.size()), 1, std::max(work.threads, 1)));
  if (work.forward.size() < static_cast<size_t>(lanes)) work.forward.resize(static_cast<size_t>(lanes));
  std::atomic<size_t> next{0};
  forEachPart(lanes, lanes, [&](int64_t lane) {
    for (size_t p; (p = next.fetch_add(1)) < parts.size();)
      addPosteriors(parts[p], weights.data(), table, work.forward[static_cast<size_t>(lane)], partCounts[p]);
  });
  for (const ExpectedCounts& part : partCounts) counts.add(part);
  double logLikelihood = counts.scaledLogLikelihood;
  for (int c = 0; c < Model::ClassCount; ++c)
    if (binsOfClass[static_cast<size_t>(c)] > 0) logLikelihood += binsOfClass[static_cast<size_t>(c)] * emission.logTotal(c);
  return logLikelihood + Model::extraLogLikelihood(emission, chromosomes);
}

// Refuses fitted values outside the domain the programs accept.
template <class Model>
void requireFitDomain(const FitValues<typename Model::Rates>& values, int iteration) {
  const std::string after = " after iteration " + std::to_string(iteration);
  for (const auto& [name, rate] : Model::namedRates(values.rates))
    if (!isRate(rate)) throw Refusal("the fitted " + name + " is not positive and finite" + after);
  if (!isOpenProbability(values.chain.enter))
    throw Refusal("the fitted enter probability does not lie strictly between 0 and 1" + after +
                     " (no foreground stretch begins)");
  if (!isOpenProbability(values.chain.stay))
    throw Refusal("the fitted stay probability does not lie strictly between 0 and 1" + after);
}

// Fits from start; onIteration sees each iteration's number and log-likelihood.
template <class Model>
FitOutcome<typename Model::Rates> baumWelch(const std::vector<ChromosomeClasses>& chromosomes,
                                            const FitValues<typename Model::Rates>& start, const FitOptions& options,
                                            const std::function<void(int, double)>& onIteration) {
  const std::vector<double> binsOfClass = weighedBinsOfClass(chromosomes, Model::ClassCount);
  ExpectationWork work;
  work.threads = options.threads;
  FitOutcome<typename Model::Rates> outcome;
  FitValues<typename Model::Rates> values = start;
  double previous = 0;
  for (int iteration = 1; iteration <= options.maxIterations; ++iteration) {
    ExpectedCounts counts(Model::ClassCount);
    const double logLikelihood = expectation<Model>(chromosomes, binsOfClass, values, work, counts);
    onIteration(iteration, logLikelihood);
    outcome.values = values;
    outcome.logLikelihood = logLikelihood;
    outcome.iterations = iteration;
    const double free = counts.transitions[1][1] / (counts.transitions[1][0] + counts.transitions[1][1]);
    outcome.uncappedStay = free;
    if (iteration > 1) {
      outcome.lastChange = (logLikelihood - previous) / std::fabs(previous);
      if (std::fabs(outcome.lastChange) < options.tolerance) {
        outcome.converged = true;
        break;
      }
    }
    if (iteration == options.maxIterations) break;
    previous = logLikelihood;

    FitValues<typename Model::Rates> next;
    next.rates = Model::maximise(counts, values.rates, chromosomes);
    next.chain.enter = counts.transitions[0][1] / (counts.transitions[0][0] + counts.transitions[0][1]);
    // The expected log-likelihood of the stay probability is concave: at the
    // cap when its maximum lies above it.
    next.chain.stay = std::min(free, options.stayCap);
    requireFitDomain<Model>(next, iteration);
    values = next;
  }
  return outcome;
}

}  // namespace tessel
