// Runs are reproducible by freezing the clock: the seed is the calendar second.
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "observations.hpp"
#include "results.hpp"
#include "sampler.hpp"

#include "examples.hpp"
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

Outcome runAt(const TempDir& dir, const ExampleRun& example, const std::string& time, const std::string& result) {
  return runIn(dir, example.program, {example.observations, example.parameters, result, "200", "5000"},
               frozenAt(time));
}

class Reproducible : public testing::TestWithParam<ExampleRun> {
 protected:
  void SetUp() override {
    if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  }
};

TEST_P(Reproducible, SameSecondSameResultOtherSecondOtherPath) {
  TempDir dir;
  const Outcome first = runAt(dir, GetParam(), FrozenTime, "first");
  const Outcome again = runAt(dir, GetParam(), FrozenTime, "again");
  const Outcome later = runAt(dir, GetParam(), "2026-01-01 00:00:01", "later");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(later.out, first.out);
  EXPECT_FALSE(readFile(dir.file("first")).empty());
  EXPECT_EQ(readFile(dir.file("again")), readFile(dir.file("first")));
  EXPECT_NE(readFile(dir.file("later")), readFile(dir.file("first")));
}

INSTANTIATE_TEST_SUITE_P(Examples, Reproducible, testing::Values(CountExample, DifferenceExample),
                         [](const testing::TestParamInfo<ExampleRun>& info) { return info.param.name; });

// What a run seeded with the frozen second must print and write, computed here
// from the shared functions.
template <class Model>
std::pair<std::string, std::string> expectedRun(Model& model, const std::string& observations, double enterNumerator,
                                                double width, const std::string& resultName) {
  const int32_t L = 5000;
  std::vector<int32_t> states(L);
  std::vector<double> probabilities(L);
  testing::internal::CaptureStdout();
  std::srand(FrozenEpoch);
  ObservationList list;
  readData(observations, list.binIndices, list.values, &list.count);
  int32_t* binValues = nullptr;
  pathFinder(list.count, list.binIndices.data(), list.values.data(), L, states.data(), probabilities.data(), binValues,
             model, enterNumerator, width);
  writeResults(resultName, L, states.data(), probabilities.data(), binValues);
  releaseBins(binValues);
  const std::string printed = testing::internal::GetCapturedStdout();
  return {printed, readFile(resultName)};
}

TEST(Reproducible, FrozenRunsMatchTheSharedFunctionsSeededWithThatSecond) {
  if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  TempDir dir;
  {
    const CountModelValues v = countModelValues(readParameters(CountExample.parameters, CountParameterCount), 200);
    CountEmissionModel model(v.p1, v.p2, v.p3, v.multiplier);
    const auto [printed, result] = expectedRun(model, CountExample.observations, v.p3, v.width, dir.file("expected"));
    const Outcome run = runAt(dir, CountExample, FrozenTime, "res");
    EXPECT_EQ(run.out, printed);
    EXPECT_EQ(readFile(dir.file("res")), result);
  }
  {
    const DifferenceModelValues v =
        differenceModelValues(readParameters(DifferenceExample.parameters, DifferenceParameterCount), 200);
    DifferenceEmissionModel model(v.foregroundRateFirst, v.foregroundRateSecond, v.backgroundRate);
    const auto [printed, result] =
        expectedRun(model, DifferenceExample.observations, v.enterNumerator, v.width, dir.file("expected"));
    const Outcome run = runAt(dir, DifferenceExample, FrozenTime, "res");
    EXPECT_EQ(run.out, "1 6 1 1\n800 4\n" + printed);
    EXPECT_EQ(readFile(dir.file("res")), result);
  }
}

}  // namespace
