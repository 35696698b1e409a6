// The model values of a run, the same shape in both programs: the emission
// model's rates, and the transition computed once from the enter numerator
// and the width.
#pragma once

#include "transition.hpp"

#include <vector>

namespace tessel {

// The parameter values in line order, P1 first.
using ParameterList = std::vector<double>;

template <class Rates>
struct ModelValues {
  Rates rates;
  Transition transition;
};

}  // namespace tessel
