// Scaled forward-backward of the two-state chain.
#include "forwardbackward.hpp"

#include <cmath>

namespace tessel {

namespace {

bool isCertain(const ClassWeights& e) { return e.w[0] == 0 || e.w[1] == 0; }

}  // namespace

void ExpectedCounts::add(const ExpectedCounts& other) {
  for (int s = 0; s < 2; ++s)
    for (size_t c = 0; c < occupancy[s].size(); ++c) occupancy[s][c] += other.occupancy[s][c];
  for (int from = 0; from < 2; ++from)
    for (int to = 0; to < 2; ++to) transitions[from][to] += other.transitions[from][to];
  scaledLogLikelihood += other.scaledLogLikelihood;
  weighedBins += other.weighedBins;
}

template <class ClassIndex>
void appendChainParts(const ClassIndex* classOf, int64_t binCount, const ClassWeights* weights, int64_t partBins,
                      std::vector<ChainPartOf<ClassIndex>>& parts) {
  if (binCount <= 1) return;
  ChainPartOf<ClassIndex> part{classOf, 1, binCount, 0};
  // The next part begins after the first certain bin at or after target, a
  // multiple of partBins; multiples whose first certain bin is the same give
  // one part.
  for (int64_t target = partBins; target < binCount - 1;) {
    int64_t i = target;
    while (i < binCount - 1 && !isCertain(weights[classOf[i]])) ++i;
    if (i >= binCount - 1) break;
    part.to = i + 1;
    parts.push_back(part);
    part = ChainPartOf<ClassIndex>{classOf, i + 1, binCount, weights[classOf[i]].w[0] == 0 ? 1 : 0};
    target = (i / partBins + 1) * partBins;
  }
  parts.push_back(part);
}

template <class ClassIndex>
void addPosteriors(const ChainPartOf<ClassIndex>& part, const ClassWeights* weights, const TransitionTable& transitions,
                   ForwardValues& forward, ExpectedCounts& counts) {
  const int64_t bins = part.to - part.from;
  if (bins <= 0) return;
  if (forward.size() < static_cast<size_t>(2 * bins)) forward.resize(static_cast<size_t>(2 * bins));
  const ClassIndex* classOf = part.classOf + part.from;
  const double t00 = transitions.t[0][0], t01 = transitions.t[0][1];
  const double t10 = transitions.t[1][0], t11 = transitions.t[1][1];
  const double before0 = part.stateBefore == 0 ? 1.0 : 0.0, before1 = 1.0 - before0;

  // Forward: the filtered probabilities of each bin, normalised to sum 1. The
  // logarithm of the product of the normalisers (each at most 1) is kept as a
  // mantissa and a binary exponent, taken apart only when the mantissa gets
  // small, so no bin pays for a logarithm.
  double* alpha = forward.data();
  double mantissa = 1.0;
  int64_t exponent = 0;
  double p0 = before0, p1 = before1;
  for (int64_t i = 0; i < bins; ++i) {
    const ClassWeights& e = weights[classOf[i]];
    const double a0 = (p0 * t00 + p1 * t10) * e.w[0];
    const double a1 = (p0 * t01 + p1 * t11) * e.w[1];
    double sum = a0 + a1;
    const double scale = 1 / sum;
    p0 = alpha[2 * i] = a0 * scale;
    p1 = alpha[2 * i + 1] = a1 * scale;
    int binaryExponent;
    if (sum < 0x1p-500) {  // the product below would leave the normal range
      sum = std::frexp(sum, &binaryExponent);
      exponent += binaryExponent;
    }
    mantissa *= sum;
    if (mantissa < 0x1p-500) {
      mantissa = std::frexp(mantissa, &binaryExponent);
      exponent += binaryExponent;
    }
  }
  counts.scaledLogLikelihood += std::log(mantissa) + static_cast<double>(exponent) * std::log(2.0);
  counts.weighedBins += bins;

  // Backward: beta normalised to sum 1; the pair posteriors of bins i-1 and i
  // from the forward values of i-1, the weights and beta of i.
  double b0 = 0.5, b1 = 0.5;
  double n00 = 0, n01 = 0, n10 = 0, n11 = 0;
  double* occupancy0 = counts.occupancy[0].data();
  double* occupancy1 = counts.occupancy[1].data();
  const auto step = [&](int64_t i, double q0, double q1) {
    const ClassIndex c = classOf[i];
    const ClassWeights& e = weights[c];
    const double next0 = e.w[0] * b0, next1 = e.w[1] * b1;
    const double x00 = q0 * t00 * next0, x01 = q0 * t01 * next1;
    const double x10 = q1 * t10 * next0, x11 = q1 * t11 * next1;
    const double sum = (x00 + x01) + (x10 + x11);
    const double scale = 1 / sum;
    n00 += x00 * scale;
    n01 += x01 * scale;
    n10 += x10 * scale;
    n11 += x11 * scale;
    occupancy0[c] += (x00 + x10) * scale;
    occupancy1[c] += (x01 + x11) * scale;
    const double c0 = t00 * next0 + t01 * next1, c1 = t10 * next0 + t11 * next1;
    const double norm = 1 / (c0 + c1);
    b0 = c0 * norm;
    b1 = c1 * norm;
  };
  for (int64_t i = bins - 1; i >= 1; --i) step(i, alpha[2 * i - 2], alpha[2 * i - 1]);
  step(0, before0, before1);
  counts.transitions[0][0] += n00;
  counts.transitions[0][1] += n01;
  counts.transitions[1][0] += n10;
  counts.transitions[1][1] += n11;
}

template void appendChainParts(const uint8_t*, int64_t, const ClassWeights*, int64_t, std::vector<ChainPart>&);
template void appendChainParts(const int32_t*, int64_t, const ClassWeights*, int64_t, std::vector<WideChainPart>&);
template void addPosteriors(const ChainPart&, const ClassWeights*, const TransitionTable&, ForwardValues&,
                            ExpectedCounts&);
template void addPosteriors(const WideChainPart&, const ClassWeights*, const TransitionTable&, ForwardValues&,
                            ExpectedCounts&);

}  // namespace tessel
