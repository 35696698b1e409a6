// The Baum-Welch loop of every model, on the chain of two states or of many:
// expectation by the scaled forward-backward with the program's own emission
// weights (fit/expectation), maximisation by the model, the fitted values
// checked, until the log-likelihood settles. How the loop goes from one set
// of values to the next is the model's policy: the plain steps, or SQUAREM
// steps that extrapolate along two of them.
#pragma once

#include "expectation.hpp"
#include "fitmodel.hpp"
#include "fitoptions.hpp"
#include "fittedchecks.hpp"
#include "refusal.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessel {

template <class Values>
struct FitOutcome {
  Values values;  // the values reported last
  double logLikelihood = 0;
  int iterations = 0;  // values reported, each more likely than the one before
  int steps = 0;       // expectation steps made
  bool converged = false;
  double lastChange = 0;  // relative change of the log-likelihood at the last iteration
  ChainTransitions maximisedChain{};  // the chain of two states: the transitions the last values' counts maximise, before any cap
};

// A model of either chain.
template <class Model>
concept AnyFitModel = FitModel<Model> || StateChainFitModel<Model>;

// The expected counts of a model's chain.
template <class Model>
using CountsOf = std::conditional_t<StateChainFitModel<Model>, StateChainCounts, ExpectedCounts>;

// One expectation step at values: their log-likelihood and expected counts,
// and once found the values those counts maximise.
template <class Values, class Counts = ExpectedCounts>
struct FitStep {
  Values values;
  double logLikelihood;
  Counts counts;
  int number;  // of the expectation step, which a refusal of its maximisation names
  std::optional<Values> next = std::nullopt;
};

// The steps of one fit of model.
template <AnyFitModel Model>
class FitSteps {
 public:
  using Values = typename Model::Values;
  using Step = FitStep<Values, CountsOf<Model>>;

  FitSteps(const Model& model, int threads) : model_(model) { work_.threads = threads; }

  Step expect(const Values& values) {
    if constexpr (StateChainFitModel<Model>) {
      const StateChainTable table = model_.chainTable(values);
      StateChainCounts counts(table.chain, model_.classCount());
      const double logLikelihood = expectation(model_.chains(), table, Model::UnitBins, work_, counts);
      return {values, logLikelihood, std::move(counts), ++steps_};
    } else {
      ExpectedCounts counts(model_.classCount());
      const double logLikelihood = expectation(model_.chains(), model_.classTable(values), model_.transitions(values),
                                               Model::UnitBins, work_, counts);
      return {values, logLikelihood, std::move(counts), ++steps_};
    }
  }

  // The values step's counts maximise, refused when one lies outside its domain.
  const Values& next(Step& step) const {
    if (!step.next) {
      Values next = model_.maximise(step.counts, step.values);
      requireInside(Model::checks(next), step.number);
      step.next = std::move(next);
    }
    return *step.next;
  }

  // The step at values, maximised at once where the policy maximises every step.
  Step at(const Values& values) {
    Step step = expect(values);
    if (Model::Acceleration::MaximisesEachStep) next(step);
    return step;
  }

  int steps() const { return steps_; }

 private:
  const Model& model_;
  ExpectationWork work_;
  int steps_ = 0;
};

// Each step from the values the last one's counts maximise: the plain
// Baum-Welch, whose maximisation is made only when the loop goes on.
struct PlainSteps {
  static constexpr bool MaximisesEachStep = false;
  template <class Model>
  static std::optional<typename FitSteps<Model>::Step> ahead(FitSteps<Model>&, typename FitSteps<Model>::Step&) {
    return std::nullopt;
  }
};

// Baum-Welch converges slowly where a model's parts trade bins: each cycle of
// two steps is extrapolated along the squared step (the SQUAREM scheme) in the
// plane where every value is free (Model::pointOf, Model::valuesAt), and the
// point reached is kept only when it is more likely than the second step's;
// otherwise the plain steps go on. Every step is maximised at once, so that a
// point whose maximisation leaves the domain is not taken.
struct SquaremSteps {
  static constexpr bool MaximisesEachStep = true;

  // After the step first: the step the loop reports next, the extrapolated
  // one or the plain second.
  template <class Model>
  static std::optional<typename FitSteps<Model>::Step> ahead(FitSteps<Model>& steps, typename FitSteps<Model>::Step& first) {
    using Step = typename FitSteps<Model>::Step;
    const auto x0 = Model::pointOf(first.values), x1 = Model::pointOf(steps.next(first));
    Step second = steps.at(steps.next(first));
    const auto x2 = Model::pointOf(steps.next(second));
    auto r = x0, v = x0;
    double rr = 0, vv = 0;
    for (size_t k = 0; k < x0.size(); ++k) {
      r[k] = x1[k] - x0[k];
      v[k] = (x2[k] - x1[k]) - r[k];
      rr += r[k] * r[k];
      vv += v[k] * v[k];
    }
    if (vv > 0 && rr > 0) {
      const double alpha = std::min(-1.0, -std::sqrt(rr / vv));
      auto x = x0;
      for (size_t k = 0; k < x0.size(); ++k) x[k] = x0[k] - 2 * alpha * r[k] + alpha * alpha * v[k];
      const typename Model::Values jumped = Model::valuesAt(x, first.values);
      if (allInside(Model::checks(jumped))) {
        try {
          Step atJump = steps.at(jumped);
          if (atJump.logLikelihood > second.logLikelihood) return atJump;
        } catch (const Refusal&) {
          // A point the step cannot leave within the domain: the plain step instead.
        }
      }
    }
    return second;
  }
};

// Fits model from start; onIteration sees each reported iteration's number
// and log-likelihood. The first values reported are start's, and each after
// them is more likely than the one before it or the last.
template <AnyFitModel Model>
FitOutcome<typename Model::Values> baumWelch(const Model& model, const typename Model::Values& start,
                                             const FitOptions& options,
                                             const std::function<void(int, double)>& onIteration) {
  using Step = typename FitSteps<Model>::Step;
  FitSteps<Model> steps(model, options.threads);
  FitOutcome<typename Model::Values> outcome;
  // Reports a step's values; true when the fit has converged there.
  const auto settle = [&](const Step& step) {
    const bool first = outcome.iterations == 0;
    onIteration(++outcome.iterations, step.logLikelihood);
    if (!first) outcome.lastChange = (step.logLikelihood - outcome.logLikelihood) / std::fabs(outcome.logLikelihood);
    outcome.values = step.values;
    outcome.logLikelihood = step.logLikelihood;
    if constexpr (FitModel<Model>) outcome.maximisedChain = maximisedChain(step.counts);
    return !first && std::fabs(outcome.lastChange) < options.tolerance;
  };
  Step here = steps.at(start);
  settle(here);
  while (outcome.iterations < options.maxIterations) {
    Step next = steps.at(steps.next(here));
    if (settle(next)) {
      outcome.converged = true;
      break;
    }
    if (outcome.iterations >= options.maxIterations) break;
    if (std::optional<Step> ahead = Model::Acceleration::ahead(steps, next)) {
      if (settle(*ahead)) {
        outcome.converged = true;
        break;
      }
      here = std::move(*ahead);
    } else {
      here = std::move(next);
    }
  }
  outcome.steps = steps.steps();
  return outcome;
}

}  // namespace tessel
