// The domain model's pieces: the negative binomial, the pairs of its classes,
// the background level of a chromosome and the parameter file.
#include "backgroundlevel.hpp"
#include "domainmodel.hpp"
#include "domainparameterfile.hpp"
#include "domainparameters.hpp"
#include "refusal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tessel;

namespace {

// The probabilities sum to 1, the mean is the mean and the variance mean +
// mean^2 / size; a large size is the Poisson distribution.
TEST(DomainModel, NegativeBinomialMoments) {
  struct Case {
    double mean, size;
  };
  for (const Case c : {Case{0.3, 0.5}, Case{3, 5}, Case{12, 2}, Case{40, 80}}) {
    double total = 0, mean = 0, square = 0;
    for (int32_t k = 0; k < 4000; ++k) {
      const double p = std::exp(logNegativeBinomial(k, c.mean, c.size));
      total += p;
      mean += p * k;
      square += p * k * k;
    }
    SCOPED_TRACE("mean " + std::to_string(c.mean) + " size " + std::to_string(c.size));
    EXPECT_NEAR(total, 1, 1e-9);
    EXPECT_NEAR(mean, c.mean, 1e-7 * c.mean);
    EXPECT_NEAR(square - mean * mean, c.mean + c.mean * c.mean / c.size, 1e-6 * square);
  }
  for (int32_t k : {0, 1, 5, 20})
    EXPECT_NEAR(logNegativeBinomial(k, 4, 1e7), k * std::log(4.0) - 4 - std::lgamma(k + 1.0), 1e-4) << k;
}

TEST(DomainModel, ClassesAndTheirPairs) {
  DomainClasses classes;
  EXPECT_EQ(classes.idOf(3, 10), 0);
  EXPECT_EQ(classes.idOf(500, 10), 1);  // a count beyond the dense table
  EXPECT_EQ(classes.idOf(3, -10), 2);
  EXPECT_EQ(classes.idOf(3, 10), 0);
  EXPECT_EQ(classes.idOf(500, 10), 1);
  EXPECT_EQ(classes.missingId(), 3);
  EXPECT_EQ(classes.missingId(), 3);
  EXPECT_EQ(classes.size(), 4);

  DomainRates rates;
  const DomainEmissionModel model(rates, classes.classes());
  for (int32_t id = 0; id < 3; ++id) {
    const EmissionPair& w = model.pairFor(id);
    const BinClass& c = classes.classes()[static_cast<size_t>(id)];
    const double level = levelOfClass(c.levelClass);
    // The pair is the two probabilities over their sum, the sum kept apart.
    const double l0 = logNegativeBinomial(c.count, rates.backgroundScale * level, rates.size);
    const double l1 = std::log((1 - rates.weakShare) * std::exp(logNegativeBinomial(c.count, rates.foregroundScale * level, rates.size)) +
                               rates.weakShare * std::exp(logNegativeBinomial(c.count, rates.weakScale * level, rates.size)));
    EXPECT_NEAR(w.w0 + w.w1, 1, 1e-15) << id;
    const double logTotal = weighDomainClass(rates, c).logTotal;
    EXPECT_NEAR(w.logW0 + logTotal, l0, 1e-9) << id;
    EXPECT_NEAR(w.logW1 + logTotal, l1, 1e-9) << id;
  }
  const EmissionPair& missing = model.pairFor(3);
  EXPECT_EQ(missing.w0, 1.0);
  EXPECT_EQ(missing.w1, 1.0);
  EXPECT_EQ(weighDomainClass(rates, classes.classes()[3]).logTotal, 0.0);
  // Levels in steps of 1/32 of a doubling, clamped at the ends of the range.
  EXPECT_EQ(levelClassOf(1.0), 0);
  EXPECT_EQ(levelClassOf(2.0), LevelSteps);
  EXPECT_EQ(levelClassOf(0.5), -LevelSteps);
  EXPECT_EQ(levelClassOf(1e-300), -LevelClassRange);
  EXPECT_NEAR(levelOfClass(levelClassOf(3.0)) / 3.0, 1, 0.011);
}

TEST(BackgroundLevel, ControlWindowsTheLargerMeanAndTheFloor) {
  // A control of 2 a bin with a block of 20 at bins 10..11 and bins 30..39
  // without data; windows of 3 and 9 bins.
  std::vector<int32_t> control(40, 2);
  control[10] = control[11] = 20;
  std::vector<uint8_t> missing(40, 0);
  for (int i = 30; i < 40; ++i) missing[static_cast<size_t>(i)] = 1, control[static_cast<size_t>(i)] = 1000;
  LevelWindows windows;
  windows.smallBins = 3;
  windows.largeBins = 9;
  windows.floor = 0.5;
  const std::vector<double> level = controlLevel(control.data(), missing.data(), 40, windows);
  EXPECT_DOUBLE_EQ(level[0], 2);                          // clipped windows of the chromosome's start
  EXPECT_DOUBLE_EQ(level[10], (2 + 20 + 20) / 3.0);       // the small window's mean is the larger
  EXPECT_DOUBLE_EQ(level[14], (20 + 20 + 2 * 7) / 9.0);   // the large one's
  EXPECT_DOUBLE_EQ(level[29], 2);                         // the bins without data left out
  EXPECT_DOUBLE_EQ(level[35], 0.5);                       // no bin with data: the floor
  windows.floor = 3;
  EXPECT_DOUBLE_EQ(controlLevel(control.data(), missing.data(), 40, windows)[0], 3);
}

TEST(BackgroundLevel, TreatmentMedianIgnoresDomainsNarrowerThanHalfItsWindow) {
  // 40 blocks of 5 bins at 4 a bin, blocks 10..13 a domain at 20 a bin,
  // blocks 30..39 a gain at 8: the median of 11 blocks.
  std::vector<int32_t> treatment(200, 4);
  for (int i = 50; i < 70; ++i) treatment[static_cast<size_t>(i)] = 20;
  for (int i = 150; i < 200; ++i) treatment[static_cast<size_t>(i)] = 8;
  LevelWindows windows;
  windows.blockBins = 5;
  windows.medianBlocks = 11;
  const std::vector<double> level = treatmentLevel(treatment.data(), nullptr, 200, windows);
  for (int bin : {0, 55, 69, 100}) EXPECT_DOUBLE_EQ(level[static_cast<size_t>(bin)], 4) << bin;
  EXPECT_DOUBLE_EQ(level[199], 8);  // the gain raises the background
}

// The median of each block's window of block means, sorted afresh for every
// block: what the sliding window must give, bit for bit.
std::vector<double> mediansSortedAfresh(const std::vector<double>& blockMean, int64_t medianBlocks, double floor) {
  std::vector<double> medians;
  const int64_t blocks = static_cast<int64_t>(blockMean.size()), half = medianBlocks / 2;
  for (int64_t b = 0; b < blocks; ++b) {
    std::vector<double> window;
    for (int64_t k = std::max<int64_t>(0, b - half); k <= std::min(blocks - 1, b + half); ++k)
      if (blockMean[static_cast<size_t>(k)] >= 0) window.push_back(blockMean[static_cast<size_t>(k)]);
    std::sort(window.begin(), window.end());
    const size_t n = window.size();
    const double median = n == 0 ? -1 : n % 2 ? window[n / 2] : (window[n / 2] + window[n / 2 - 1]) / 2;
    medians.push_back(std::max(median, floor));
  }
  return medians;
}

TEST(BackgroundLevel, TreatmentMedianSlidesAsASortedWindowWould) {
  // Counts with many ties (block means repeat), blocks without data, windows
  // of odd and even counts, wider than the chromosome, and of one block.
  std::mt19937 random(7);
  const int32_t bins = 3000;
  std::vector<int32_t> treatment(bins);
  std::vector<uint8_t> missing(bins, 0);
  for (int32_t i = 0; i < bins; ++i) treatment[static_cast<size_t>(i)] = static_cast<int32_t>(random() % 4);
  for (int32_t i = 700; i < 1100; ++i) missing[static_cast<size_t>(i)] = 1;
  for (int64_t blockBins : {int64_t{1}, int64_t{3}, int64_t{10}}) {
    for (int64_t medianBlocks : {int64_t{1}, int64_t{2}, int64_t{4}, int64_t{11}, int64_t{50}, int64_t{1} << 40}) {
      LevelWindows windows;
      windows.blockBins = blockBins;
      windows.medianBlocks = medianBlocks;
      windows.floor = 0.25;
      const std::vector<double> level = treatmentLevel(treatment.data(), missing.data(), bins, windows);
      std::vector<double> blockMean;
      for (int64_t from = 0; from < bins; from += blockBins) {
        double sum = 0;
        int64_t with = 0;
        for (int64_t i = from; i < std::min<int64_t>(from + blockBins, bins); ++i)
          if (!missing[static_cast<size_t>(i)]) sum += treatment[static_cast<size_t>(i)], ++with;
        blockMean.push_back(with ? sum / static_cast<double>(with) : -1);
      }
      const std::vector<double> expected = mediansSortedAfresh(blockMean, medianBlocks, windows.floor);
      for (int32_t i = 0; i < bins; ++i)
        ASSERT_EQ(level[static_cast<size_t>(i)], expected[static_cast<size_t>(i / blockBins)])
            << "bin " << i << ", blocks of " << blockBins << ", window of " << medianBlocks;
    }
  }
}

DomainParameters sample() {
  DomainParameters p;
  p.binSize = 50;
  p.source = LevelSource::Treatment;
  p.levelFloor = 0.25;
  p.rates.backgroundScale = 1.0 / 3;
  p.rates.foregroundScale = 7.25;
  p.rates.size = 4.5;
  p.rates.weakScale = 2;
  p.rates.weakShare = 0.3;
  p.enter = 1e-7;
  p.stay = 0.999999;
  return p;
}

TEST(DomainParameters, TheFileReadsBackAsWritten) {
  const DomainParameters written = sample();
  const std::string text = domainParameterText(written);
  const DomainParameters read = parseDomainParameters(text, "p");
  EXPECT_EQ(read.binSize, 50);
  EXPECT_EQ(read.source, LevelSource::Treatment);
  EXPECT_EQ(read.rates.backgroundScale, written.rates.backgroundScale);
  EXPECT_EQ(read.rates.size, written.rates.size);
  EXPECT_EQ(read.rates.weakShare, written.rates.weakShare);
  EXPECT_EQ(read.enter, written.enter);
  EXPECT_EQ(read.stay, written.stay);
  EXPECT_EQ(domainParameterText(read), text);
  // Every line names its value and says what it is.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    if (text[at] != '#') {
      EXPECT_NE(text.substr(at, end - at).find("\t# "), std::string::npos) << text.substr(at, end - at);
    }
}

TEST(DomainParameters, Refusals) {
  const std::string good = domainParameterText(sample());
  // The file with the line of the named value replaced.
  const auto replaced = [&](const std::string& name, const std::string& line) {
    std::string text = good;
    const size_t at = text.find("\n" + name + "\t") + 1;
    text.replace(at, text.find('\n', at) - at, line);
    return text;
  };
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases{
      {good + "colour\tred\n", "p:17: unknown name colour"},
      {good + "stay\t0.5\n", "p:17: stay given twice (first on line 16)"},
      {replaced("stay", "# no stay"), "p: no value for stay"},
      {replaced("enter", "enter\t0"), "p:15: enter = 0: must lie strictly between 0 and 1"},
      {replaced("size", "size\tinf"), "p:10: size = inf: must be positive and finite"},
      {replaced("model", "model\tcount"), "p:2: model = count: this file is for the domain model"},
      {replaced("background", "background\tinput"), "p:4: background = input: must be control or treatment"},
      {replaced("bin_size", "bin_size"), "p:3: bin_size has no value"},
      {replaced("bin_size", "bin_size\t50 60"), "p:3: bin_size has more than one value"},
      {replaced("level_block", "level_block\t0"), "p:7: level_block = 0: must be a whole number of positions from 1"},
      // The parameter file of tessel (count), numbered lines that name nothing.
      {"279\t# enter numerator\n500\n4\n800\n0\n10\n", "p: not a domain parameter file (tesselfit domain writes one)"},
      {replaced("model", "# no model"), "p: not a domain parameter file (tesselfit domain writes one)"},
  };
  for (const Case& c : cases) {
    try {
      parseDomainParameters(c.text, "p");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(std::string(refusal.what()), c.message + "\n");
    }
  }
}

}  // namespace
