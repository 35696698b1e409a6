// Log-gamma, the Poisson log-probability and the Wichmann-Hill uniform generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tessel {

// ln Gamma(x) by the six-term Lanczos series (gamma = 5); x > 0.
double gammaln(double x);

// ln(lambda^k e^-lambda / k!), with ln k! taken as gammaln(k + 1).
double logPoisson(int32_t k, double lambda);

// ln(exp(a) + exp(b)), anchored on the larger so exp never overflows; minus
// infinity when both are.
inline double logSum(double a, double b) {
  const double high = a > b ? a : b, low = a > b ? b : a;
  if (high == -std::numeric_limits<double>::infinity()) return high;
  return high + std::log1p(std::exp(low - high));
}

// The counts whose ln k! is kept once for the whole process: 0 to 100, every
// count the emission tables weigh.
inline constexpr int32_t TabulatedCounts = 101;

// logPoisson(k, lambda) for k = 0 .. n - 1 (n at most TabulatedCounts), bit for
// bit, with ln lambda taken once and each ln k! from the kept ones.
void logPoissonTable(double lambda, int32_t n, double* logProbability);

// One step of each of the three congruential generators (AS 183): the product
// with the multiplier wrapped to 32 bits, then its remainder by the modulus
// (truncating division, so the remainder keeps the product's sign).
inline void advanceGenerator(int32_t* s1, int32_t* s2, int32_t* s3) {
  *s1 = static_cast<int32_t>(static_cast<uint32_t>(*s1) * 171u) % 30269;
  *s2 = static_cast<int32_t>(static_cast<uint32_t>(*s2) * 172u) % 30307;
  *s3 = static_cast<int32_t>(static_cast<uint32_t>(*s3) * 170u) % 30323;
}

// k steps of one component at once: its multiplier raised to the k-th power
// modulo the modulus. Valid once the component lies strictly within its
// modulus (after the first draw), where each step keeps the component's sign
// and the magnitude follows the plain recurrence.
inline int32_t jumpComponent(int32_t component, int64_t multiplier, int64_t modulus, uint32_t k) {
  int64_t factor = 1;
  for (int64_t base = multiplier; k != 0; k >>= 1, base = base * base % modulus)
    if (k & 1) factor = factor * base % modulus;
  return static_cast<int32_t>(component * factor % modulus);
}

inline void advanceGeneratorBy(uint32_t k, int32_t* s1, int32_t* s2, int32_t* s3) {
  *s1 = jumpComponent(*s1, 171, 30269, k);
  *s2 = jumpComponent(*s2, 172, 30307, k);
  *s3 = jumpComponent(*s3, 170, 30323, k);
}

// The fractional part of the sum of the three components over their moduli.
inline double uniformOf(int32_t s1, int32_t s2, int32_t s3) {
  double x = s1 / 30269.0 + s2 / 30307.0;
  x = x + s3 / 30323.0;
  // floor of a sum that lies strictly between -3 and 3: truncation is exact
  // there and saves a library call per draw.
  double whole = static_cast<double>(static_cast<int32_t>(x));
  if (whole > x) whole = whole - 1;
  return x - whole;
}

// One draw: advances the state and returns a double in [0, 1).
inline double unran(int32_t* s1, int32_t* s2, int32_t* s3) {
  advanceGenerator(s1, s2, s3);
  return uniformOf(*s1, *s2, *s3);
}

// Seeds the standard generator with the calendar time in whole seconds.
void seedClock();
// Seeds it with the given seed, or without one from the clock as seedClock.
void seedStandardGenerator(const std::optional<uint32_t>& seed);

// The generator state of one sampler call, from three rand() values in order.
void seedGenerator(int32_t* s1, int32_t* s2, int32_t* s3);

}  // namespace tessel
