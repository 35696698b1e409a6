// A short chain for the sampler, decoded from a fuzz input, and the promises
// every sampled path keeps: each state 0 or 1, each foreground probability a
// number in [0, 1], bin 0 certain background, the bin values as truncated, and
// every bit as the plain composition of the same steps gives it.
#pragma once

#include "domain.hpp"
#include "path.hpp"
#include "sampler.hpp"

#include "fuzzinput.hpp"
#include "reference.hpp"

#include <cstdint>
#include <vector>

// The project's names, for the declarations below and the files that include them.
using namespace tessel;

struct Chain {
  int32_t chromosomeSize;
  std::vector<int32_t> binIndices;
  std::vector<double> values;
  unsigned seed;
};

// Values around the model ceilings, any storable value, and fractions; values
// below 0 only where negativeValues is set, but for fractions above -1, which
// truncate to 0 (a count may not be negative, -0.5 is accepted).
inline double chainValue(FuzzInput& in, bool negativeValues) {
  const uint8_t kind = in.byte();
  double value;
  if (kind < 128)
    value = in.below(128);
  else if (kind < 224)
    value = kind < 192 ? in.byte() : in.word() & 0x7fffffff;
  else
    value = 0;
  if (kind >= 128) value += in.byte() / 256.0;
  if (kind >= 224) value = -value;
  if (negativeValues && in.byte() < 96) value = value == 0 ? -2147483648.0 : -value;
  return value;
}

inline Chain decodeChain(FuzzInput& in, bool negativeValues) {
  Chain chain;
  chain.seed = in.word();
  chain.chromosomeSize = 1 + static_cast<int32_t>(in.below(48));
  const uint32_t records = in.below(65);
  for (uint32_t k = 0; k < records && !in.empty(); ++k) {
    chain.binIndices.push_back(static_cast<int32_t>(in.below(static_cast<uint32_t>(chain.chromosomeSize))));
    chain.values.push_back(chainValue(in, negativeValues));
  }
  return chain;
}

inline bool sameNumber(double a, double b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

template <EmissionModel Model, class Plain>
void sampleAndCheck(const Chain& chain, const Model& model, const Plain& plain, const Transition& transition) {
  const int32_t L = chain.chromosomeSize;
  // The bin values as the program applies its records: index and 32-bit range
  // checked, a later record winning.
  BinValueArray binValues(L);
  std::vector<int32_t> expectedValues(static_cast<size_t>(L), 0);
  for (size_t k = 0; k < chain.binIndices.size(); ++k) {
    FUZZ_REQUIRE(isBinOf(chain.binIndices[k], L) && fitsBinValue(chain.values[k]));
    binValues[chain.binIndices[k]] = static_cast<int32_t>(chain.values[k]);
    expectedValues[static_cast<size_t>(chain.binIndices[k])] = static_cast<int32_t>(chain.values[k]);
  }
  PathArrays path(L);
  std::srand(chain.seed);
  pathFinder(binValues, model, transition, path);

  for (int32_t i = 0; i < L; ++i) {
    const EmissionPair pair = model.pairFor(binValues[i]);
    FUZZ_REQUIRE(pair.w0 >= 0 && pair.w0 <= 1 && pair.w1 >= 0 && pair.w1 <= 1);
    FUZZ_REQUIRE(path.states[i] == 0 || path.states[i] == 1);
    FUZZ_REQUIRE(path.probabilities[i] >= 0 && path.probabilities[i] <= 1);
  }
  FUZZ_REQUIRE(path.probabilities[0] == 0 && path.states[0] == 0);

  std::srand(chain.seed);
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);
  const reference::Path expected = reference::pathFinder(expectedValues, plain, transition, s1, s2, s3);
  for (int32_t i = 0; i < L; ++i) {
    const size_t at = static_cast<size_t>(i);
    FUZZ_REQUIRE(path.states[i] == expected.states[at]);
    FUZZ_REQUIRE(sameNumber(path.probabilities[i], expected.probabilities[at]));
  }
}
