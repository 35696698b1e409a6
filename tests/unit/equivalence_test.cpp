// The fast sampler, reader and writer against the plain composition of the same
// steps: every double bit for bit, every byte of output.
#include "countmodel.hpp"
#include "differencemodel.hpp"
#include "observations.hpp"
#include "results.hpp"
#include "sampler.hpp"

#include "reference.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Chains with background, foreground stretches and bursts of large values.
std::vector<int32_t> randomChain(std::mt19937_64& random, int32_t lowest) {
  const int32_t L = std::uniform_int_distribution<int32_t>(1, 3000)(random);
  std::vector<int32_t> values(static_cast<size_t>(L), 0);
  const double density = std::uniform_real_distribution<double>(0, 1)(random);
  std::poisson_distribution<int32_t> background(0.3), foreground(6);
  bool inStretch = false;
  for (int32_t& v : values) {
    if (std::uniform_real_distribution<double>(0, 1)(random) < 0.01) inStretch = !inStretch;
    if (std::uniform_real_distribution<double>(0, 1)(random) > density) continue;
    v = inStretch ? foreground(random) : background(random);
    const int roll = static_cast<int>(random() % 100);
    if (roll == 0) v = 100 + static_cast<int32_t>(random() % 3);  // around both ceilings
    if (roll == 1) v = static_cast<int32_t>(random() % 100000);
    if (roll < 10 && lowest < 0) v = -v;
  }
  return values;
}

double logUniform(std::mt19937_64& random, double low, double high) {
  return std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(random));
}

template <class Model, class Reference>
void expectSamePath(const std::vector<int32_t>& chain, Model& model, const Reference& plain, double enterNumerator,
                    double width, unsigned seed) {
  const int32_t L = static_cast<int32_t>(chain.size());
  std::vector<int32_t> bins;
  std::vector<double> values;
  for (int32_t i = 0; i < L; ++i)
    if (chain[static_cast<size_t>(i)] != 0) {
      bins.push_back(i);
      values.push_back(chain[static_cast<size_t>(i)] + 0.5 * (chain[static_cast<size_t>(i)] > 0));
    }
  std::vector<int32_t> states(static_cast<size_t>(L));
  std::vector<double> probabilities(static_cast<size_t>(L));
  int32_t* binValues = nullptr;
  std::srand(seed);
  testing::internal::CaptureStdout();
  pathFinder(static_cast<int32_t>(bins.size()), bins.data(), values.data(), L, states.data(), probabilities.data(),
             binValues, model, enterNumerator, width);
  testing::internal::GetCapturedStdout();

  std::srand(seed);
  const int32_t s1 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) + 1u);
  const int32_t s2 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) - 1u);
  const int32_t s3 = std::rand();
  const reference::Path expected = reference::pathFinder(chain, plain, enterNumerator, width, s1, s2, s3);

  for (int32_t i = 0; i < L; ++i) {
    const size_t k = static_cast<size_t>(i);
    ASSERT_EQ(binValues[i], expected.binValues[k]) << "bin " << i;
    ASSERT_TRUE(sameBits(probabilities[k], expected.probabilities[k]))
        << "bin " << i << ": " << probabilities[k] << " against " << expected.probabilities[k];
    ASSERT_EQ(states[k], expected.states[k]) << "bin " << i;
  }
  releaseBins(binValues);
}

}  // namespace

TEST(SameAsPlain, CountSamplerOnRandomChains) {
  std::mt19937_64 random(1);
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<int32_t> chain = randomChain(random, 0);
    double lambdaForeground = logUniform(random, 0.05, 60), lambdaBackground = logUniform(random, 1e-3, 10);
    if (trial % 10 == 0) lambdaBackground = 1e-300;  // probabilities that underflow
    if (trial % 10 == 1) lambdaForeground = lambdaBackground = 1e-300;
    const double p3 = logUniform(random, 1e-3, 2789);
    const double width = logUniform(random, 0.05, 200);
    // Rates that come out exactly as drawn: multiplier 1, P2 = rate x P3, P1 = rate x 2790.
    CountEmissionModel model(lambdaBackground * ScaleDivisor, lambdaForeground * p3, p3, 1);
    testing::internal::CaptureStdout();
    model.prepare();
    testing::internal::GetCapturedStdout();
    const reference::CountModel plain{model.lambdaForeground(), model.lambdaBackground()};
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSamePath(chain, model, plain, p3, width, static_cast<unsigned>(trial));
  }
}

TEST(SameAsPlain, DifferenceSamplerOnRandomChains) {
  std::mt19937_64 random(2);
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<int32_t> chain = randomChain(random, -1);
    double first = logUniform(random, 0.05, 30), second = logUniform(random, 0.05, 30);
    double background = logUniform(random, 0.01, 10);
    if (trial % 10 == 0) first = second = background = 1e-5;  // entries that underflow
    const double enter = logUniform(random, 1e-3, 2789), width = logUniform(random, 0.05, 200);
    DifferenceEmissionModel model(first, second, background);
    DifferenceEmissionModel tables(first, second, background);
    tables.prepare();
    const reference::DifferenceModel plain{&tables, first, second, background};
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSamePath(chain, model, plain, enter, width, static_cast<unsigned>(1000 + trial));
  }
}

namespace {

// Lines of the common shapes and of every odd shape the reader must survive.
std::string randomLine(std::mt19937_64& random) {
  char text[96];
  switch (random() % 6) {
    case 0:
      std::snprintf(text, sizeof text, "%d\t%d", static_cast<int>(random() % 100000000), static_cast<int>(random() % 300));
      return text;
    case 1:
      std::snprintf(text, sizeof text, "%d %.*f", static_cast<int>(random() % 2000) - 100, static_cast<int>(random() % 19),
                    std::uniform_real_distribution<double>(-1e6, 1e6)(random));
      return text;
    case 2:
      std::snprintf(text, sizeof text, "%lld %.17g", static_cast<long long>(random() % 20000000000LL) - 10000000000LL,
                    std::uniform_real_distribution<double>(-1e20, 1e20)(random));
      return text;
    default: {
      static const std::string alphabet = "0123456789012345678901234567890123456789 \t\r\v\f.-+eExX,#aN\0";
      std::string line;
      const size_t length = random() % 30;
      for (size_t i = 0; i < length; ++i) line += alphabet[random() % (alphabet.size() + 1)];
      return line;
    }
  }
}

}  // namespace

TEST(SameAsPlain, ObservationScannerAgreesWithStreamExtraction) {
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 200000; ++trial) {
    const std::string line = randomLine(random);
    int32_t fastIndex = -7, plainIndex = -7;
    double fastValue = -7, plainValue = -7;
    const bool fast = scanObservationLine(line, &fastIndex, &fastValue);
    const bool plain = parseObservationLine(line, &plainIndex, &plainValue);
    ASSERT_EQ(fast, plain) << "line '" << line << "'";
    if (!plain) continue;
    ASSERT_EQ(fastIndex, plainIndex) << "line '" << line << "'";
    ASSERT_TRUE(sameBits(fastValue, plainValue)) << "line '" << line << "': " << fastValue << " against " << plainValue;
  }
}

TEST(SameAsPlain, ObservationReaderAgreesWithGetlineAndStreams) {
  std::mt19937_64 random(4);
  TempDir dir;
  for (int trial = 0; trial < 20; ++trial) {
    std::string content;
    const int lines = static_cast<int>(random() % 20000);
    for (int i = 0; i < lines; ++i) content += randomLine(random) + (random() % 50 ? "\n" : "\r\n");
    if (random() % 2) content += randomLine(random);  // a last line without a line feed
    writeFile(dir.file("obs"), content);

    ObservationList fast;
    testing::internal::CaptureStdout();
    readData(dir.file("obs"), fast.binIndices, fast.values, &fast.count);
    testing::internal::GetCapturedStdout();
    std::vector<int32_t> bins;
    std::vector<double> values;
    reference::readRecords(dir.file("obs"), bins, values);
    ASSERT_EQ(fast.binIndices, bins);
    ASSERT_EQ(fast.values.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(sameBits(fast.values[i], values[i])) << "record " << i;
  }
}

TEST(SameAsPlain, ResultWriterAgreesWithAnOutputStream) {
  std::mt19937_64 random(5);
  TempDir dir;
  const double special[] = {0.01, 0.0100000000001, 0.010000001, 0.0099999, 1.0, 0.9999995, 0.99999949,
                            0.5, std::nan(""), 0.0, 1e-300, 0.123456789};
  for (int trial = 0; trial < 20; ++trial) {
    const size_t L = 1 + random() % 5000;
    reference::Path path{std::vector<int32_t>(L), std::vector<double>(L), std::vector<int32_t>(L)};
    for (size_t i = 0; i < L; ++i) {
      path.states[i] = static_cast<int32_t>(random() % 2);
      path.probabilities[i] = random() % 4 ? std::uniform_real_distribution<double>(0, 1)(random)
                                           : special[random() % std::size(special)];
      path.binValues[i] = static_cast<int32_t>(random() % 4000000000LL - 2000000000LL);
    }
    writeResults(dir.file("res"), static_cast<int32_t>(L), path.states.data(), path.probabilities.data(),
                 path.binValues.data());
    ASSERT_EQ(readFile(dir.file("res")), reference::resultText(path)) << "trial " << trial;
  }
}
