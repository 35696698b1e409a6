// What the Baum-Welch loop asks of a model it fits (the FitModel concept for
// the chain of two states, StateChainFitModel for the chain of many), and the
// pieces every model shares: the value classes of the chromosomes, the table
// of class weights an expectation step runs on, and the chain's two
// transition probabilities.
#pragma once

#include "chaincounts.hpp"
#include "classemissions.hpp"
#include "fittedchecks.hpp"
#include "forwardbackward.hpp"
#include "statechain.hpp"
#include "transition.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessel {

// The chain's transitions as the programs form them: bin 0 background, then
// entering the foreground from the background and staying in it.
struct ChainTransitions {
  double enter;
  double stay;
};

// The chain of tessel and tesselminus: from the enter numerator (enter x 2790)
// and the width in bins whose `a` is the stay probability.
inline Transition transitionOf(const ChainTransitions& chain) {
  return transitionInBins(chain.enter * ScaleDivisor, std::log(0.5) / std::log(chain.stay));
}

// The transitions that maximise the expected log-likelihood, in closed form:
// the expected share of each state's bins that enter, and that stay in, the
// foreground.
inline ChainTransitions maximisedChain(const ExpectedCounts& counts) {
  return {counts.transitions[0][1] / (counts.transitions[0][0] + counts.transitions[0][1]),
          counts.transitions[1][1] / (counts.transitions[1][0] + counts.transitions[1][1])};
}

// A model's rates with the chain: the values of tessel's and tesselminus'
// models.
template <class Rates>
struct FitValues {
  Rates rates;
  ChainTransitions chain;
};

// The value class of every bin of every chromosome fitted, and how many of the
// bins 1 .. L-1 (bin 0 is never weighed) each class holds over all of them.
template <class ClassIndex>
struct ClassChains {
  std::vector<std::vector<ClassIndex>> chromosomes;
  std::vector<double> binsOfClass;

  // Adds a chromosome's classes; the classes number fewer than classCount.
  void add(std::vector<ClassIndex> classes, int classCount) {
    if (binsOfClass.size() < static_cast<size_t>(classCount)) binsOfClass.resize(static_cast<size_t>(classCount));
    for (size_t i = 1; i < classes.size(); ++i) binsOfClass[static_cast<size_t>(classes[i])] += 1;
    chromosomes.push_back(std::move(classes));
  }
};

// What an expectation step weighs each class by, for one set of values: the
// program's emission pair, and ln of the class's total (the factor that makes
// the pair probabilities, which the pair's normalisation took out); and the
// log-likelihood of what the classes leave out (the counts above the ceiling).
struct ClassTable {
  std::vector<ClassWeights> weights;
  std::vector<double> logTotals;
  double leftOutLogLikelihood = 0;
};

// What an expectation step of a model on the chain of many states weighs
// with, for one set of values: the chain, each class's weights under its
// states with the logarithm of their scale, and the log-likelihood of what the
// classes leave out.
struct StateChainTable {
  StateChain chain;
  ClassEmissions emissions;
  double leftOutLogLikelihood = 0;
};

// How the loop goes from one set of values to the next (baumwelch.hpp).
struct PlainSteps;
struct SquaremSteps;

// What the models of tessel and tesselminus share: a few classes, one byte a
// bin, each part with counts of its own; the plain steps; the programs'
// chain, its stay probability capped at that of their width cap.
template <class Rates>
class CappedChainFit {
 public:
  using Values = FitValues<Rates>;
  using ClassIndex = uint8_t;
  using Acceleration = PlainSteps;
  static constexpr int64_t UnitBins = 1;

  explicit CappedChainFit(int32_t binSize)
      : stayCap_(transitionInBins(1, WidthCap / static_cast<double>(binSize)).stay) {}

  const ClassChains<ClassIndex>& chains() const { return chains_; }
  // The stay probability of the programs' width cap at the bin size.
  double stayCap() const { return stayCap_; }
  TransitionTable transitions(const Values& values) const { return transitionOf(values.chain).table; }

 protected:
  // The chain the counts maximise: the expected log-likelihood of the stay
  // probability is concave, so at the cap when its maximum lies above it.
  ChainTransitions cappedChain(const ExpectedCounts& counts) const {
    ChainTransitions chain = maximisedChain(counts);
    chain.stay = std::min(chain.stay, stayCap_);
    return chain;
  }

  ClassChains<ClassIndex> chains_;

 private:
  double stayCap_;
};

// A model the loop fits: its values, the class index of its chains (one byte
// a bin for a few classes, four for many), how many bins of parts go into one
// set of expected counts (1: every part has its own), its chains, and for a
// set of values its class table and transitions, the values the expected
// counts maximise, and the named checks of fitted values.
template <class Model>
concept FitModel = requires(const Model& model, const typename Model::Values& values, const ExpectedCounts& counts) {
  typename Model::Values;
  typename Model::ClassIndex;
  typename Model::Acceleration;
  { Model::UnitBins } -> std::convertible_to<int64_t>;
  { model.chains() } -> std::same_as<const ClassChains<typename Model::ClassIndex>&>;
  { model.classCount() } -> std::convertible_to<int>;
  { model.classTable(values) } -> std::same_as<ClassTable>;
  { model.transitions(values) } -> std::same_as<TransitionTable>;
  { model.maximise(counts, values) } -> std::same_as<typename Model::Values>;
  { Model::checks(values) } -> std::same_as<FittedChecks>;
};

// A model on the chain of many states: the same, with four bytes a bin of
// class index (the chain weighs bin 0 too, from its start distribution), its
// chain and class weights for a set of values in one table, and the values
// that the chain's expected counts maximise.
template <class Model>
concept StateChainFitModel =
    requires(const Model& model, const typename Model::Values& values, const StateChainCounts& counts) {
      typename Model::Values;
      typename Model::Acceleration;
      requires std::same_as<typename Model::ClassIndex, int32_t>;
      { Model::UnitBins } -> std::convertible_to<int64_t>;
      { model.chains() } -> std::same_as<const ClassChains<int32_t>&>;
      { model.classCount() } -> std::convertible_to<int>;
      { model.chainTable(values) } -> std::same_as<StateChainTable>;
      { model.maximise(counts, values) } -> std::same_as<typename Model::Values>;
      { Model::checks(values) } -> std::same_as<FittedChecks>;
    };

}  // namespace tessel
