// One run of each program on the bundled example under valgrind's memcheck: no
// invalid access, no use of an undefined value, no memory definitely lost.
#include "examples.hpp"
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The status valgrind ends with when it found an error or a definite leak.
const int MemcheckFound = 99;

// Standard error without the program's own notes (the difference example has
// negative differences), which leaves what valgrind reports.
std::string withoutNotes(const std::string& err) {
  std::string rest;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 6, "Note: ") != 0) rest += err.substr(at, end - at);
    at = end;
  }
  return rest;
}

class Memcheck : public testing::TestWithParam<ExampleRun> {};

TEST_P(Memcheck, CleanRunOfTheExample) {
  if (BuiltWithAddressSanitizer) GTEST_SKIP() << "a sanitizer build does not run under valgrind";
  if (!haveCommand("valgrind")) GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
  const ExampleRun& example = GetParam();
  TempDir dir;
  const std::string memcheck = "valgrind --tool=memcheck --quiet --error-exitcode=" + std::to_string(MemcheckFound) +
                               " --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite "
                               "--track-origins=yes ";
  const Outcome run = runIn(dir, example.program, {example.observations, example.parameters, "res", "200", "5000"},
                            memcheck);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(withoutNotes(run.err), "");
  EXPECT_NE(run.out.find("There are "), std::string::npos) << run.out;
  EXPECT_FALSE(readFile(dir.file("res")).empty());
}

// The posterior with its regions, and the sampled path with further paths.
TEST_P(Memcheck, CleanRunsWithTheOptions) {
  if (BuiltWithAddressSanitizer) GTEST_SKIP() << "a sanitizer build does not run under valgrind";
  if (!haveCommand("valgrind")) GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
  const ExampleRun& example = GetParam();
  const std::string memcheck = "valgrind --tool=memcheck --quiet --error-exitcode=" + std::to_string(MemcheckFound) +
                               " --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite "
                               "--track-origins=yes ";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--posterior", "--regions", "regions"},
        std::vector<std::string>{"--seed", "3", "--regions", "regions", "--paths", "4"}}) {
    TempDir dir;
    std::vector<std::string> args = options;
    for (const std::string& arg : {example.observations, example.parameters, std::string("res"), std::string("200"),
                                   std::string("5000")})
      args.push_back(arg);
    const Outcome run = runIn(dir, example.program, args, memcheck);
    EXPECT_EQ(run.status, 0) << options[0] << run.err;
    EXPECT_EQ(withoutNotes(run.err), "") << options[0];
    EXPECT_FALSE(readFile(dir.file("regions")).empty()) << options[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Memcheck,
    testing::Values(CountExample, DifferenceExample),
    [](const testing::TestParamInfo<ExampleRun>& info) { return info.param.name; });

}  // namespace
