// Log-gamma, the Poisson log-probability and the Wichmann-Hill uniform generator.
#pragma once

#include <cstdint>

// ln Gamma(x) by the six-term Lanczos series (gamma = 5); x > 0.
double gammaln(double x);

// ln(lambda^k e^-lambda / k!), with ln k! taken as gammaln(k + 1).
double logPoisson(int32_t k, double lambda);

// One step of each of the three congruential generators (AS 183): the product
// with the multiplier wrapped to 32 bits, then its remainder by the modulus
// (truncating division, so the remainder keeps the product's sign).
inline void advanceGenerator(int32_t* s1, int32_t* s2, int32_t* s3) {
  *s1 = static_cast<int32_t>(static_cast<uint32_t>(*s1) * 171u) % 30269;
  *s2 = static_cast<int32_t>(static_cast<uint32_t>(*s2) * 172u) % 30307;
  *s3 = static_cast<int32_t>(static_cast<uint32_t>(*s3) * 170u) % 30323;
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

// The generator state of one sampler call, from three rand() values in order.
void seedGenerator(int32_t* s1, int32_t* s2, int32_t* s3);
