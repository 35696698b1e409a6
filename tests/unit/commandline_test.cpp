// Conversion of the bin size and chromosome size arguments.
#include "commandline.hpp"
#include "numbers.hpp"

#include <gtest/gtest.h>

using namespace tessel;

// Runs positiveInteger over a table of texts: leading white space, a plus sign and trailing
// characters are tolerated, while missing digits or a value outside 1 to 2147483647 give nullopt.
// "0x10" stops at the x, leaving 0.
TEST(PositiveInteger, ConvertsLikeAtoiAndRefusesWhatCannotBeASize) {
  struct Case {
    const char* text;
    std::optional<int32_t> expected;
  };
  const Case cases[] = {
      {"25bp", 25},       {" 7", 7},          {"\t\n12", 12},    {"+5", 5},
      {"200", 200},       {"2147483647", 2147483647},
      {"-3", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"0", std::nullopt},
      {"-0", std::nullopt}, {"2147483648", std::nullopt}, {"99999999999999999999999", std::nullopt},
      {"+", std::nullopt},  {" - 4", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(positiveInteger(c.text), c.expected) << "argument '" << c.text << "'";
}
