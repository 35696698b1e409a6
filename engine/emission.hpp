// What the sampler asks of a program's emission model: the background and
// foreground weights of a bin value.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace tessel {

// The background (w0) and foreground (w1) weight of one bin value, with their
// logarithms, which the forward filter takes where a weight is not 0.
struct EmissionPair {
  double w0;
  double w1;
  double logW0;
  double logW1;
};

inline EmissionPair makePair(double w0, double w1) { return {w0, w1, std::log(w0), std::log(w1)}; }

inline constexpr EmissionPair CertainBackground{1.0, 0.0, 0.0, -std::numeric_limits<double>::infinity()};
inline constexpr EmissionPair CertainForeground{0.0, 1.0, -std::numeric_limits<double>::infinity(), 0.0};

// A model weighs every value it is given; the forward filter asks for bins 1
// to L - 1, in order.
template <class Model>
concept EmissionModel = requires(const Model model, int32_t value) {
  { model.pairFor(value) } -> std::convertible_to<EmissionPair>;
};

}  // namespace tessel
