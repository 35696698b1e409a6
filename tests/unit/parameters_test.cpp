// The parameter file: leading numbers and the repetition of missing values.
#include "parameters.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

using namespace tessel;

// Checks how a number is taken from the start of a line and how a parameter file becomes a list of
// k values, in which an unreadable line or a missing one repeats the value before it and lines
// beyond k are ignored.
TEST(LeadingNumber, TakesTheNumberAtTheStartOfALine) {
  struct Case {
    std::string line;
    std::optional<double> expected;
  };
  // Text after the number is ignored, so "0x10" stops at the x and gives 0. An unfinished exponent
  // as in "1e" voids the whole number instead of giving 1.
  const Case cases[] = {
      {"12abc", 12.0},  {"  -3.5e2", -350.0}, {".5", 0.5},      {"7.", 7.0},
      {"4\r", 4.0},     {"\t1e5 7", 1e5},     {"+2", 2.0},      {"0x10", 0.0},
      {"1e-400", 0.0},  {"abc", std::nullopt}, {"", std::nullopt}, {"\r", std::nullopt},
      {"-", std::nullopt}, {".", std::nullopt}, {"1e999", std::nullopt}, {"-1e999", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.line), c.expected) << "line '" << c.line << "'";
}

TEST(ReadParameters, RepeatsTheValueBeforeForMissingAndUnreadableLines) {
  struct Case {
    std::string content;
    int k;
    ParameterList expected;
  };
  // In the sixth case three unreadable lines repeat 5, the line "9 10" gives only 9, and the two
  // missing lines repeat that 9.
  const Case cases[] = {
      {"1\n2\n\n4\n", 6, {1, 2, 2, 4, 4, 4}},
      {"1\n2\n3", 6, {1, 2, 3, 3, 3, 3}},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", 6, {1, 2, 3, 4, 5, 6}},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 6, {1, 2, 3, 4, 5, 6}},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 7, {1, 2, 3, 4, 5, 6, 7}},
      {"5\nabc\n1e999\n-\n9 10\n", 7, {5, 5, 5, 5, 9, 9, 9}},
      {"3", 7, {3, 3, 3, 3, 3, 3, 3}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("p"), c.content);
    EXPECT_EQ(readParameters(dir.file("p"), c.k), c.expected) << "file '" << c.content << "'";
  }
}
