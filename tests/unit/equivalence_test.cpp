// The fast sampler, reader and writer against the plain composition of the same
// steps: every double bit for bit, every byte of output.
#include "countmodel.hpp"
#include "differencemodel.hpp"
#include "domain.hpp"
#include "observations.hpp"
#include "resultfile.hpp"
#include "sampler.hpp"

#include "reference.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace tessel;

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

// One thread, and chains cut into stretches of a few bins on several.
const SamplerThreads SamplerWays[] = {{1, 1 << 16}, {2, 1}, {4, 7}, {8, 300}};

template <class Model, class Reference>
void expectSamePath(const std::vector<int32_t>& chain, const Model& model, const Reference& plain,
                    double enterNumerator, double width, unsigned seed, SamplerThreads work) {
  const int32_t L = static_cast<int32_t>(chain.size());
  BinValueArray binValues(L);
  for (int32_t i = 0; i < L; ++i) binValues[i] = chain[static_cast<size_t>(i)];
  PathArrays path(L);
  std::srand(seed);
  pathFinder(binValues, model, transitionInBins(enterNumerator, width), path, work);

  std::srand(seed);
  const int32_t s1 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) + 1u);
  const int32_t s2 = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) - 1u);
  const int32_t s3 = std::rand();
  const reference::Path expected = reference::pathFinder(chain, plain, reference::enterOf(enterNumerator),
                                                         reference::stayOf(width), s1, s2, s3);

  for (int32_t i = 0; i < L; ++i) {
    const size_t k = static_cast<size_t>(i);
    ASSERT_TRUE(sameBits(path.probabilities[i], expected.probabilities[k]))
        << "bin " << i << ": " << path.probabilities[i] << " against " << expected.probabilities[k];
    ASSERT_EQ(path.states[i], expected.states[k]) << "bin " << i;
  }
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
    const CountEmissionModel model(CountRates{lambdaForeground, lambdaBackground});
    const reference::CountModel plain{lambdaForeground, lambdaBackground};
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSamePath(chain, model, plain, p3, width, static_cast<unsigned>(trial), SamplerWays[trial % 4]);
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
    const DifferenceRates rates{1, first, second, background};
    const DifferenceEmissionModel model(rates);
    const DifferenceTables tables = differenceTables(rates);
    const reference::DifferenceModel plain{&tables, first, second, background};
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSamePath(chain, model, plain, enter, width, static_cast<unsigned>(1000 + trial), SamplerWays[trial % 4]);
  }
}

// Blocks of the threaded backward pass whose two draws (under each state of
// the bin above) never meet: values that fix nothing and a stay probability
// within 1e-9 of 1, so each bin follows the state above it to the block's end.
// The states between the blocks then come from each block's lowest bin under
// the state above, bit for bit those of one pass.
TEST(SameAsPlain, BlocksWhosePathsNeverMeet) {
  const double lambda = 1;  // one rate in both states: every count weighs (0.5, 0.5)
  const CountEmissionModel model(CountRates{lambda, lambda});
  const reference::CountModel plain{lambda, lambda};
  const double width = std::log(2.0) / 1e-9;
  for (const unsigned seed : {3u, 4u, 5u}) {
    std::vector<int32_t> chain(4000, 5);
    chain[0] = 0;
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectSamePath(chain, model, plain, 2790e-6, width, seed, SamplerThreads{4, 7});
    expectSamePath(chain, model, plain, 2790e-6, width, seed, SamplerThreads{8, 300});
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
    // Lines of every shape, but for records the run would refuse (indices
    // below 0 or beyond the chromosome, values beyond 32 bits), which leave
    // the bin values unused.
    constexpr int32_t L = 20000000;
    std::string content;
    const int lines = static_cast<int>(random() % 20000);
    for (int i = 0; i < lines; ++i) {
      const std::string line = randomLine(random);
      int32_t bin;
      double value;
      if (parseObservationLine(line, &bin, &value) && !(isBinOf(bin, L) && fitsBinValue(value))) continue;
      content += line + (random() % 50 ? "\n" : "\r\n");
    }
    writeFile(dir.file("obs"), content);

    std::vector<int32_t> bins;
    std::vector<double> values;
    reference::readRecords(dir.file("obs"), bins, values);
    const reference::Applied expected = reference::applyRecords(bins, values, L, ValueRule{});
    ASSERT_EQ(expected.refusal, "");
    // One thread, and chunks from a few bytes up on several.
    for (const ReaderThreads work : {ReaderThreads{1}, ReaderThreads{2, 61}, ReaderThreads{4, 997}, ReaderThreads{8}}) {
      Observations fast = readData(dir.file("obs"), L, {}, work);
      ASSERT_EQ(fast.count, static_cast<int32_t>(bins.size())) << work.threads << " threads";
      const BinValueArray applied = std::move(fast).accepted();
      ASSERT_EQ(std::memcmp(applied.data(), expected.binValues.data(), sizeof(int32_t) * L), 0)
          << work.threads << " threads";
    }
  }
}

TEST(SameAsPlain, ResultWriterAgreesWithAnOutputStream) {
  std::mt19937_64 random(5);
  TempDir dir;
  const double special[] = {0.01, 0.0100000000001, 0.010000001, 0.0099999, 1.0, 0.9999995, 0.99999949,
                            0.5, std::nan(""), 0.0, 1e-300, 0.123456789};
  for (int trial = 0; trial < 20; ++trial) {
    // Short chromosomes are written on one thread whatever the count; from
    // 16384 bins the blocks are formatted on the others.
    const size_t L = trial % 2 ? 16384 + random() % 40000 : 1 + random() % 5000;
    reference::Path path{std::vector<int32_t>(L), std::vector<double>(L), std::vector<int32_t>(L)};
    for (size_t i = 0; i < L; ++i) {
      path.states[i] = static_cast<int32_t>(random() % 2);
      path.probabilities[i] = random() % 4 ? std::uniform_real_distribution<double>(0, 1)(random)
                                           : special[random() % std::size(special)];
      path.binValues[i] = static_cast<int32_t>(random() % 4000000000LL - 2000000000LL);
    }
    PathArrays arrays(static_cast<int32_t>(L));
    BinValueArray binValues(static_cast<int32_t>(L));
    for (size_t i = 0; i < L; ++i) {
      const int32_t bin = static_cast<int32_t>(i);
      arrays.states[bin] = path.states[i];
      arrays.probabilities[bin] = path.probabilities[i];
      binValues[bin] = path.binValues[i];
    }
    // Formatted as written, and formatted ahead on the other threads.
    for (int threads : {1, 2, 5}) {
      writeResults(dir.file("res"), arrays, binValues, threads);
      ASSERT_EQ(readFile(dir.file("res")), reference::resultText(path)) << "trial " << trial << ", " << threads;
    }
  }
}
