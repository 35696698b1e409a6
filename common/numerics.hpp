// Log-gamma, the Poisson log-probability and the Wichmann-Hill uniform generator.
#pragma once

#include <cstdint>

// ln Gamma(x) by the six-term Lanczos series (gamma = 5); x > 0.
double gammaln(double x);

// ln(lambda^k e^-lambda / k!), with ln k! taken as gammaln(k + 1).
double logPoisson(int32_t k, double lambda);

// One step of the three congruential generators (AS 183); returns a double in [0, 1).
double unran(int32_t* s1, int32_t* s2, int32_t* s3);

// Seeds the standard generator with the calendar time in whole seconds.
void seedClock();

// The generator state of one sampler call, from three rand() values in order.
void seedGenerator(int32_t* s1, int32_t* s2, int32_t* s3);
