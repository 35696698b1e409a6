// Runs are reproducible by freezing the clock: the seed is the calendar second.
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "differencemodel.hpp"
#include "differenceparameters.hpp"
#include "observations.hpp"
#include "parameters.hpp"
#include "resultfile.hpp"
#include "sampler.hpp"

#include "examples.hpp"
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessel;

namespace {

// The literals are the bin size 200 and chromosome size 5000, which expectedResult and its callers
// repeat, so a change here has to be made there too. The result name is relative and ends up
// inside dir, where the tests read it back.
Outcome runAt(const TempDir& dir, const ExampleRun& example, const std::string& time, const std::string& result) {
  return runIn(dir, example.program, {example.observations, example.parameters, result, "200", "5000"},
               frozenAt(time));
}

class Reproducible : public testing::TestWithParam<ExampleRun> {
 protected:
  // A skip raised here also keeps the test body from running, so the body may take faketime for
  // granted.
  void SetUp() override {
    if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  }
};

TEST_P(Reproducible, SameSecondSameResultOtherSecondOtherPath) {
  TempDir dir;
  const Outcome first = runAt(dir, GetParam(), FrozenTime, "first");
  const Outcome again = runAt(dir, GetParam(), FrozenTime, "again");
  // One second later is the smallest step that changes the seed.
  const Outcome later = runAt(dir, GetParam(), "2026-01-01 00:00:01", "later");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(again.out, first.out);
  // Console text must not depend on the seed, so even the later run prints the same.
  EXPECT_EQ(later.out, first.out);
  // Two empty files would compare equal, so the comparison below means something only with
  // content.
  EXPECT_FALSE(readFile(dir.file("first")).empty());
  EXPECT_EQ(readFile(dir.file("again")), readFile(dir.file("first")));
  // Without this check a program with a constant seed would pass.
  EXPECT_NE(readFile(dir.file("later")), readFile(dir.file("first")));
}

INSTANTIATE_TEST_SUITE_P(Examples, Reproducible, testing::Values(CountExample, DifferenceExample),
                         [](const testing::TestParamInfo<ExampleRun>& info) { return info.param.name; });

// The result file a run seeded with the frozen second must write, computed
// here from the shared functions.
template <class Model>
std::string expectedResult(const Model& model, const Transition& transition, const std::string& observations,
                           const std::string& resultName) {
  // Must equal the chromosome size that runAt passes.
  const int32_t L = 5000;
  PathArrays path(L);
  // Seeding has to precede pathFinder, and FrozenEpoch must be the same instant as FrozenTime, or
  // the draws differ from the program's.
  std::srand(FrozenEpoch);
  const BinValueArray binValues = readData(observations, L).accepted();
  pathFinder(binValues, model, transition, path);
  writeResults(resultName, path, binValues);
  return readFile(resultName);
}

TEST(Reproducible, FrozenRunsMatchTheSharedFunctionsSeededWithThatSecond) {
  if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  TempDir dir;
  {
    // Uses the bin size 200 from runAt.
    const CountValues v = countValues(readParameters(CountExample.parameters, CountParameterCount), 200);
    const std::string result =
        expectedResult(CountEmissionModel(v.rates), v.transition, CountExample.observations, dir.file("expected"));
    const Outcome run = runAt(dir, CountExample, FrozenTime, "res");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(dir.file("res")), result);
  }
  {
    // This block reuses dir, so "expected" and "res" are written again.
    const DifferenceValues v =
        differenceValues(readParameters(DifferenceExample.parameters, DifferenceParameterCount), 200);
    const std::string result = expectedResult(DifferenceEmissionModel(v.rates), v.transition,
                                              DifferenceExample.observations, dir.file("expected"));
    const Outcome run = runAt(dir, DifferenceExample, FrozenTime, "res");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(dir.file("res")), result);
  }
}

}  // namespace
