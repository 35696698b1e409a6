// Numerical kernels shared by both emission models and the sampler.
#include "numerics.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tessel {

double gammaln(double x) {
  static constexpr double coefficients[6] = {
      76.18009172947146,     -86.50532032941678,      24.01409824083091,
      -1.231739572450155,    0.001208650973866179,    -5.395239384953e-06,
  };
  double t = x + 5.5;
  t = (x + 0.5) * std::log(t) - t;
  double s = 1.000000000190015;
  double y = x;
  for (double coefficient : coefficients) {
    y = y + 1;
    s = s + coefficient / y;
  }
  // The scale is one unit in the last place above the double nearest sqrt(2 pi),
  // which makes gammaln(1) exactly 0.
  return std::log(2.5066282746310005 * s / x) + t;
}

double logPoisson(int32_t k, double lambda) {
  double kd = static_cast<double>(k);
  double a = kd * std::log(lambda) - lambda;
  return a - gammaln(kd + 1.0);
}

void logPoissonTable(double lambda, int32_t n, double* logProbability) {
  // gammaln(k + 1) of every tabulated count, formed as logPoisson forms it.
  static const std::array<double, TabulatedCounts> logFactorials = [] {
    std::array<double, TabulatedCounts> values{};
    for (int32_t k = 0; k < TabulatedCounts; ++k) values[static_cast<size_t>(k)] = gammaln(static_cast<double>(k) + 1.0);
    return values;
  }();
  const double logLambda = std::log(lambda);
  for (int32_t k = 0; k < n; ++k) {
    const double a = static_cast<double>(k) * logLambda - lambda;
    logProbability[k] = a - logFactorials[static_cast<size_t>(k)];
  }
}

void seedClock() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

void seedStandardGenerator(const std::optional<uint32_t>& seed) {
  if (seed)
    std::srand(static_cast<unsigned>(*seed));
  else
    seedClock();
}

void seedGenerator(int32_t* s1, int32_t* s2, int32_t* s3) {
  // rand() + 1 and rand() - 1 wrap around in 32 bits, as two's-complement sums do.
  *s1 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) + 1u);
  *s2 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) - 1u);
  *s3 = std::rand();
}

}  // namespace tessel
