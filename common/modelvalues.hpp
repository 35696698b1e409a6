// The model values of a run, the same shape in both programs: the emission
// model's rates, and the transition computed once from the enter numerator
// and the width.
#pragma once

#include "transition.hpp"

namespace tessel {

template <class Rates>
struct ModelValues {
  Rates rates;
  Transition transition;
};

}  // namespace tessel
