// What a fit promises, over simulated and hand-made inputs: the fitted model's
// log-likelihood, computed by the programs' own forward pass over the
// observation files, is never below that of the model the fit starts from (the
// default start, or an --initial file); and the log-likelihood the fit reports
// for its start is that one.
#include "countfit.hpp"
#include "countmodel.hpp"
#include "differencefit.hpp"
#include "countparameters.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "parameters.hpp"
#include "programs.hpp"
#include "sampler.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace tessel;

namespace {

const std::string ExamplesFolder = std::string(TESSEL_SOURCE_DIR) + "/examples/";

// ln P(bin values | model) by the programs' forward recursion: forward::Step
// on the doubles of the forward filter, which starts again from (0, LogZero)
// or (LogZero, 0) at a bin of certain state; what each such start leaves out,
// the log-sum of the paths into the bin, is added apart. Then every bin's
// class total (the factor that makes its pair probabilities, as the fit forms
// it) and, for counts above the ceiling, their foreground probability.
template <class Model, class Totals, class Extra>
double programLogLikelihood(const BinValueArray& values, const Model& model, const Totals& logTotals,
                            const TransitionTable& T, const Extra& extraOf) {
  const forward::Step step{T.logT[0][0], T.logT[0][1], T.logT[1][0], T.logT[1][1]};
  double f0 = 0, f1 = LogZero, leftOut = 0, totals = 0;
  for (int32_t i = 1; i < values.size(); ++i) {
    const int c = Model::classOf(values[i]);
    const EmissionPair& w = model.pairFor(values[i]);
    totals += logTotals[static_cast<size_t>(c)] + extraOf(values[i]);
    if (w.w0 == 0) {
      leftOut += logSum(f0 + T.logT[0][1], f1 + T.logT[1][1]);
      f0 = LogZero;
      f1 = 0;
    } else if (w.w1 == 0) {
      leftOut += logSum(f0 + T.logT[0][0], f1 + T.logT[1][0]);
      f0 = 0;
      f1 = LogZero;
    } else {
      step(w, f0, f1);
    }
  }
  return leftOut + logSum(f0, f1) + totals;
}

struct ObservationFile {
  std::string name;
  int32_t bins;
};

// The log-likelihood of the files under a parameter file, each file read and
// each model formed as the program forms it.
double logLikelihoodOf(const std::string& model, const std::string& parameterFile, int32_t binSize,
                       const std::vector<ObservationFile>& files) {
  double sum = 0;
  for (const ObservationFile& file : files) {
    if (model == "count") {
      const CountValues v = countValues(readParameters(parameterFile, CountParameterCount), binSize);
      const CountEmissionModel emission(v.rates);
      const BinValueArray values = readData(file.name, file.bins, CountRule).accepted();
      sum += programLogLikelihood(values, emission, countClassLogTotals(v.rates), v.transition.table, [&](int32_t count) {
        return count > CountCeiling ? aboveCeilingLogProbability(v.rates.foreground, {double(count), gammaln(count + 1.0), 1})
                                    : 0.0;
      });
    } else {
      const DifferenceValues v = differenceValues(readParameters(parameterFile, DifferenceParameterCount), binSize);
      const BinValueArray values = readData(file.name, file.bins).accepted();
      const DifferenceDistribution background = differenceDistribution(v.rates.background, v.rates.background);
      const DifferenceDistribution foreground = differenceDistribution(v.rates.first, v.rates.second);
      sum += programLogLikelihood(values, DifferenceEmissionModel(background, foreground),
                                  differenceClassLogTotals(background, foreground), v.transition.table,
                                  [](int32_t) { return 0.0; });
    }
  }
  return sum;
}

double firstReportedLogLikelihood(const std::string& err) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    double value;
    if (std::sscanf(line.c_str(), "tesselfit: iteration 1: log-likelihood %lf", &value) == 1) return value;
  }
  return NAN;
}

// One observation file of a case: simulated (the program and its arguments,
// "@" for the observation file, "-" for files the case does not use), bundled
// (text "examples/NAME") or written by hand (text its content).
struct Input {
  const char* program;
  std::vector<std::string> arguments;
  int32_t bins;
  std::string text = "";
};

struct Case {
  const char* name;
  std::string model;
  int32_t binSize;
  std::vector<Input> inputs;
  std::string initial = "";  // the --initial file's text, or "examples/NAME"
};

// A file of the case's folder or of the bundled examples.
std::string fileOf(const TempDir& dir, const std::string& text, const std::string& name) {
  if (text.rfind("examples/", 0) == 0) return ExamplesFolder + text.substr(9);
  writeFile(dir.file(name), text);
  return dir.file(name);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FitLikelihood : public ::testing::TestWithParam<Case> {};

TEST_P(FitLikelihood, TheFittedModelIsNeverLessLikelyThanItsStart) {
  const Case& c = GetParam();
  TempDir dir;
  std::vector<ObservationFile> files;
  for (size_t k = 0; k < c.inputs.size(); ++k) {
    const Input& input = c.inputs[k];
    const std::string file = dir.file("values" + std::to_string(k) + ".txt");
    if (input.program == nullptr) {
      files.push_back({fileOf(dir, input.text, "values" + std::to_string(k) + ".txt"), input.bins});
      continue;
    }
    std::vector<std::string> args = input.arguments;
    for (size_t a = 0; a < args.size(); ++a)
      if (args[a] == "@" || args[a] == "-") args[a] = args[a] == "@" ? file : dir.file("unused" + std::to_string(a));
    ASSERT_EQ(runIn(dir, input.program, args).status, 0);
    files.push_back({file, input.bins});
  }
  std::vector<std::string> start;
  if (!c.initial.empty()) start = {"--initial", fileOf(dir, c.initial, "initial.params")};
  std::vector<std::string> fitted = start, once = start;
  once.insert(once.end(), {"--max-iterations", "1", c.model, "start.params", std::to_string(c.binSize)});
  fitted.insert(fitted.end(), {c.model, "fitted.params", std::to_string(c.binSize)});
  for (const ObservationFile& file : files) {
    once.push_back(file.name + ":" + std::to_string(file.bins));
    fitted.push_back(file.name + ":" + std::to_string(file.bins));
  }
  // One iteration writes the start as the program reads it.
  const Outcome first = runIn(dir, TESSELFIT_PROGRAM, once);
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, fitted);
  ASSERT_EQ(fit.status, 0) << fit.err;

  const double ofStart = logLikelihoodOf(c.model, dir.file("start.params"), c.binSize, files);
  const double ofFitted = logLikelihoodOf(c.model, dir.file("fitted.params"), c.binSize, files);
  ASSERT_TRUE(std::isfinite(ofStart)) << first.err;
  EXPECT_GE(ofFitted, ofStart - 1e-9 * std::fabs(ofStart)) << fit.err;
  if (!c.initial.empty()) {
    const double ofInitial = logLikelihoodOf(c.model, start[1], c.binSize, files);
    EXPECT_GE(ofFitted, ofInitial - 1e-9 * std::fabs(ofInitial)) << fit.err;
  }
  // The likelihood the fit maximises is the programs'.
  EXPECT_NEAR(firstReportedLogLikelihood(first.err), ofStart, 1e-9 * std::fabs(ofStart) + 1e-6) << first.err;
  EXPECT_NEAR(firstReportedLogLikelihood(fit.err), ofStart, 1e-9 * std::fabs(ofStart) + 1e-6) << fit.err;
}

Input countChain(const char* seed, int32_t bins) {
  return {SIMULATECHAIN_PROGRAM, {"count", seed, std::to_string(bins), "0.01", "0.9", "0.5", "5", "@"}, bins};
}
Input differenceChain(const char* seed, int32_t bins) {
  return {SIMULATECHAIN_PROGRAM, {"difference", seed, std::to_string(bins), "0.02", "0.8", "0.5", "48", "16", "@"}, bins};
}
// A simulated treatment/control pair: its differences, or its treatment's counts.
Input enrichmentDifferences(const char* seed, int32_t bins) {
  return {SIMULATEPAIR_PROGRAM, {seed, std::to_string(bins), "@", "-", "-"}, bins};
}
Input enrichmentCounts(const char* seed, int32_t bins) {
  return {SIMULATEPAIR_PROGRAM, {seed, std::to_string(bins), "-", "@", "-"}, bins};
}
Input bundled(const char* name, int32_t bins) { return {nullptr, {}, bins, std::string("examples/") + name}; }
Input byHand(const std::string& text, int32_t bins) { return {nullptr, {}, bins, text}; }

// A difference parameter file of the given rates (P6 of 1, enter 10 / 2790,
// width 800).
std::string differenceParameters(double first, double second, double background) {
  std::ostringstream out;
  out.precision(17);
  out << 10 << "\n" << first * 10e6 << "\n" << second * 10e6 << "\n" << background * 2790e6 << "\n0\n1\n800\n";
  return out.str();
}

// Hand-made chromosomes of 3000 bins: a stretch of 7 bins every 50 among
// low values, by a fixed rule. Counts: 6 to 12 in the stretches, 1 or 2 at
// scattered bins, one count above the ceiling; differences: 30 to 66 in the
// stretches, small ones of either sign between them, one from the table size
// up.
std::string handMade(bool differences) {
  std::string text;
  for (int i = 1; i < 3000; ++i) {
    int value = 0;
    if (i % 50 >= 20 && i % 50 < 27)
      value = differences ? 30 + 6 * (i % 7) : 6 + i % 7;
    else if (i % 13 == 0)
      value = 1;
    else if (i % 17 == 0)
      value = differences ? -2 : 2;
    else if (differences && i % 5 == 0)
      value = i % 10 == 0 ? 3 : -1;
    if (i == 1523) value = 140;
    if (value != 0) text += std::to_string(i) + "\t" + std::to_string(value) + "\n";
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FitLikelihood,
    ::testing::Values(
        Case{"count_chains", "count", 10, {countChain("41", 200000), countChain("42", 50000)}},
        Case{"count_chain_from_far", "count", 10, {countChain("43", 200000)}, "2790\n300\n10\n400\n0\n1\n"},
        Case{"count_enrichment", "count", 200, {enrichmentCounts("44", 200000)}},
        Case{"count_examples", "count", 200, {bundled("counts.txt", 5000)}, "examples/tessel.params"},
        Case{"count_by_hand", "count", 200, {byHand(handMade(false), 3000)}},
        Case{"difference_chains", "difference", 10, {differenceChain("45", 200000), differenceChain("46", 50000)}},
        Case{"difference_enrichment", "difference", 200,
             {enrichmentDifferences("47", 200000), enrichmentDifferences("48", 100000)}},
        Case{"difference_enrichment_from_beyond_the_tables", "difference", 200, {enrichmentDifferences("49", 200000)},
             differenceParameters(314, 270, 3.9)},
        Case{"difference_enrichment_from_near", "difference", 200, {enrichmentDifferences("50", 200000)},
             differenceParameters(70, 20, 4)},
        Case{"difference_examples", "difference", 200, {bundled("differences.txt", 5000)},
             "examples/tesselminus.params"},
        Case{"difference_by_hand", "difference", 200, {byHand(handMade(true), 3000)}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
