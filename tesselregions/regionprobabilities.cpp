// The posterior error of a region.
#include "regionprobabilities.hpp"

#include <cmath>

namespace tessel {

double posteriorError(double probability) {
  const double error = 1 - probability;
  if (error == 0) return PosteriorErrorCap;
  const double value = 0.0 - std::log10(error);
  return value > PosteriorErrorCap ? PosteriorErrorCap : value;
}

}  // namespace tessel
