// The enter and stay probabilities and the transition table, formed once per run.
#include "transition.hpp"

#include "domain.hpp"

#include <cmath>

namespace tessel {

namespace {

// The probability of entering the foreground from the background.
double enterProbability(double numerator) { return numerator / ScaleDivisor; }

// `a`, the probability of staying in the foreground: a^width is one half.
double stayProbability(double width) { return std::exp(std::log(0.5) * (1.0 / width)); }

}  // namespace

TransitionTable makeTransitionTable(double enter, double stay) {
  TransitionTable table;
  table.t[0][0] = 1 - enter;
  table.t[0][1] = enter;
  table.t[1][0] = 1 - stay;
  table.t[1][1] = stay;
  for (int from = 0; from < 2; ++from)
    for (int to = 0; to < 2; ++to) table.logT[from][to] = std::log(table.t[from][to]);
  return table;
}

Transition transitionInBins(double enterNumerator, double width) {
  Transition transition;
  transition.cappedWidth = width;
  transition.width = width;
  transition.enter = enterProbability(enterNumerator);
  transition.stay = stayProbability(width);
  transition.table = makeTransitionTable(transition.enter, transition.stay);
  return transition;
}

Transition transitionFor(double enterNumerator, double widthParameter, int32_t binSize) {
  const double capped = cappedWidth(widthParameter);
  Transition transition = transitionInBins(enterNumerator, capped / static_cast<double>(binSize));
  transition.cappedWidth = capped;
  requireOpenProbability("enterProbability", transition.enter);
  requireOpenProbability("a", transition.stay);
  return transition;
}

}  // namespace tessel
