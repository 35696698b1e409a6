// The whole numbers of the tools' arguments and fields, their range in the
// type, and the decimal numbers, each filling its whole text.
#include "chromosomes.hpp"
#include "numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

// The expected number is held in 64 bits whatever range is under test, so one case type serves
// int32_t, uint32_t and int64_t alike: 4294967295 would not fit a 32-bit signed field. An empty
// optional means the text must be refused.
struct WholeCase {
  std::string text;
  std::optional<int64_t> expected;
};

// Each range of the table, read as a 64-bit number for the comparison.
template <class Number>
void expectWhole(const std::vector<WholeCase>& cases, const char* range) {
  for (const WholeCase& c : cases) {
    const auto parsed = Number::parse(c.text);
    // Widening gives the results of all the number types one type to compare with the table. A
    // refusal stays empty instead of turning into a number. A uint64_t above INT64_MAX would come
    // out negative here, so cases for that type have to stay within the signed range.
    const std::optional<int64_t> widened = parsed ? std::optional<int64_t>(static_cast<int64_t>(*parsed)) : std::nullopt;
    // The same table can run under several ranges, so the message needs the range's label as well
    // as the text. PrintToString escapes tabs and carriage returns that would not show otherwise.
    EXPECT_EQ(widened, c.expected) << range << " of " << PrintToString(c.text);
  }
}

// What no range reads: signs, blanks and other notations.
const std::vector<WholeCase> NoWholeNumber = {
    {"", std::nullopt},     {"+1", std::nullopt},  {"+0", std::nullopt},  {" 1", std::nullopt},
    {"1 ", std::nullopt},   {"\t1", std::nullopt}, {"1\r", std::nullopt}, {"-", std::nullopt},
    {"--1", std::nullopt},  {"- 1", std::nullopt}, {"1.0", std::nullopt}, {"1.", std::nullopt},
    {"1e3", std::nullopt},  {"0x10", std::nullopt}, {"1,000", std::nullopt}, {"1_000", std::nullopt},
    {"12a", std::nullopt},  {"a12", std::nullopt}, {"\xd9\xa1\xd9\xa2", std::nullopt},
};

}  // namespace

// The same refusals are asked of a range that admits a minus (int32) and of two that do not, so
// "-", "--1" and "- 1" are tried under both rules.
TEST(WholeNumber, NoRangeReadsSignsBlanksOrOtherNotations) {
  expectWhole<WholeNumber<int32_t>>(NoWholeNumber, "int32");
  expectWhole<WholeNumber<uint32_t>>(NoWholeNumber, "uint32");
  expectWhole<WholeNumber<int64_t, 1, LongestChromosome>>(NoWholeNumber, "chromosome length");
}

TEST(WholeNumber, SignedFullRangeTakesAMinusAndStopsAtItsBounds) {
  // Leading zeros do not count towards the size: the long row of zeros ending in 42 is still 42,
  // so a limit on the text's length would be wrong. Both bounds are read and the number one past
  // each is refused; the row of nines overflows even 64 bits.
  expectWhole<WholeNumber<int32_t>>({{"0", 0},
                                     {"-0", 0},
                                     {"-7", -7},
                                     {"007", 7},
                                     {"-007", -7},
                                     {"0000000000000000000000000000000000042", 42},
                                     {"2147483647", 2147483647},
                                     {"-2147483648", -2147483648LL},
                                     {"2147483648", std::nullopt},
                                     {"-2147483649", std::nullopt},
                                     {"99999999999999999999999999", std::nullopt}},
                                    "int32");
  // One past either bound no longer fits int64_t, so overflow has to be noticed while reading, not
  // by a range check afterwards. The magnitude of INT64_MIN is one more than INT64_MAX, so it
  // cannot be read as a positive int64_t and then negated.
  expectWhole<WholeNumber<int64_t>>({{"9223372036854775807", INT64_MAX},
                                     {"-9223372036854775808", INT64_MIN},
                                     {"9223372036854775808", std::nullopt},
                                     {"-9223372036854775809", std::nullopt}},
                                    "int64");
}

TEST(WholeNumber, RangesFromZeroOrOneTakeNoMinus) {
  // "-0" is refused although its value, 0, lies in the range: the range's lower bound decides
  // whether a minus may stand at all, not the number that results.
  expectWhole<WholeNumber<uint32_t>>({{"0", 0},
                                      {"4294967295", 4294967295LL},
                                      {"4294967296", std::nullopt},
                                      {"-0", std::nullopt},
                                      {"-1", std::nullopt}},
                                     "uint32 (a seed)");
  expectWhole<WholeNumber<uint64_t>>({{"0", 0}, {"-0", std::nullopt}, {"-1", std::nullopt}}, "uint64");
  // With only the lower bound given, the upper one is the type's largest value, 2147483647.
  expectWhole<WholeNumber<int32_t, 1>>({{"1", 1},
                                        {"0", std::nullopt},
                                        {"-0", std::nullopt},
                                        {"-1", std::nullopt},
                                        {"2147483647", 2147483647},
                                        {"2147483648", std::nullopt}},
                                       "from 1 (a bin size)");
  expectWhole<WholeNumber<int32_t, 0, 255>>({{"0", 0}, {"255", 255}, {"256", std::nullopt}, {"-0", std::nullopt}},
                                            "0 to 255 (a mapping quality)");
  expectWhole<WholeNumber<int, 1, 64>>({{"64", 64}, {"65", std::nullopt}, {"0", std::nullopt}, {"1", 1}},
                                       "1 to 64 (threads)");
  // The upper bound here is 2^62, well inside int64_t, so INT64_MAX fits the type and must still
  // be refused by the range.
  expectWhole<WholeNumber<int64_t, 1, LongestChromosome>>({{"1", 1},
                                                           {"0", std::nullopt},
                                                           {"4611686018427387904", LongestChromosome},
                                                           {"4611686018427387905", std::nullopt},
                                                           {"9223372036854775807", std::nullopt}},
                                                          "chromosome length");
}

TEST(WholeNumber, ARangeWithNegativeNumbersOnlyTakesAMinus) {
  // "-0" reads as 0 here, unlike in the range from 0 to 255, because the lower bound is negative.
  expectWhole<WholeNumber<int, -5, 5>>({{"-5", -5}, {"-6", std::nullopt}, {"5", 5}, {"6", std::nullopt}, {"-0", 0}},
                                       "-5 to 5");
}

TEST(WholeNumber, ItsRuleNamesTheRangeInDigits) {
  // The extra parentheses keep the commas between the template arguments from splitting the
  // macro's arguments.
  EXPECT_EQ((WholeNumber<int32_t, 0, 255>::rule()), "a whole number from 0 to 255");
  // uint8_t is a character type, which a stream would print as a character; its bounds must come
  // out as digits, the same text as for int32_t from 0 to 255.
  EXPECT_EQ((WholeNumber<uint8_t>::rule()), "a whole number from 0 to 255");
  EXPECT_EQ((WholeNumber<int32_t, 1>::rule()), "a whole number from 1 to 2147483647");
  EXPECT_EQ((WholeNumber<uint32_t>::rule()), "a whole number from 0 to 4294967295");
}

TEST(DecimalNumber, ReadsTheUsualNotationFillingTheText) {
  struct Case {
    std::string text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"0", 0.0},
      {"1", 1.0},
      {"-2.5", -2.5},
      {"0.1", 0.1},
      {".5", 0.5},
      {"5.", 5.0},
      {"007.5", 7.5},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"1e+3", 1000.0},
      {"2.5e-3", 0.0025},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      // Below the normal doubles, above the smallest one: still a number.
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1e-310", 1e-310},
      {"0.30000000000000004", 0.30000000000000004},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1\r", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"--1", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"1e5.5", std::nullopt},
      {"1.5.2", std::nullopt},
      {"1,5", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"0x10", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1e-400", std::nullopt},
  };
  // The comparison is exact, with no tolerance, so each text must give the very double of its
  // literal. It also takes -0.0 and 0.0 as equal, which is why the sign of a zero needs a check of
  // its own.
  for (const Case& c : cases) EXPECT_EQ(decimalNumber(c.text), c.expected) << "text " << PrintToString(c.text);
  // The sign of a zero is kept.
  EXPECT_TRUE(std::signbit(*decimalNumber("-0")));
}

TEST(DecimalNumber, AMagnitudeBelowTheSmallestDoubleIsZeroOnlyWhenAsked) {
  struct Case {
    std::string text;
    std::optional<double> expected;  // with lowIsZero
  };
  // Four hundred zeros move a digit past either end of the doubles, about 4.9e-324 and 1.8e308. An
  // exponent can bring it back: 400 zeros after the point and then 1e400 make 1e-401 x 1e400 =
  // 0.1, while 1 with 400 zeros and e-1 is 1e399, still too large despite its negative exponent.
  const std::string zeros(400, '0');
  const Case cases[] = {
      {"1e-400", 0.0},         {"1.5e-400", 0.0},      {"1E-400", 0.0},
      {"2e-324", 0.0},         {"1e-99999999999", 0.0},
      {"5e-324", 5e-324},      {"0.5", 0.5},
      {"1e400", std::nullopt}, {"1e+400", std::nullopt}, {"x", std::nullopt}, {"+1e-400", std::nullopt},
      // Tiny or huge by the place of the first nonzero digit and the exponent
      // together, written with an exponent or without.
      {"0." + zeros + "1", 0.0},
      {"-0." + zeros + "1", 0.0},
      {"." + zeros + "1", 0.0},
      {"000." + zeros + "1e-5", 0.0},
      {"1" + zeros + "e-1", std::nullopt},
      {"1" + zeros + "E-10", std::nullopt},
      {"1" + zeros, std::nullopt},
      {"0." + zeros + "1e400", 0.1},
      {"1" + zeros + "e-400", 1.0},
      {"1e-99999999999999999999999999", 0.0},
      {"1e99999999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimalNumber(c.text, true), c.expected) << "text " << PrintToString(c.text) << ", low is zero";
    // Every text expected as zero must be refused without the flag. The negative tiny number is
    // included, since -0.0 equals 0.0, and the refused cases are not, since an empty optional
    // equals no number. A plain "0" therefore cannot join this table: it reads as zero either way.
    if (c.expected == 0.0) {
      EXPECT_EQ(decimalNumber(c.text), std::nullopt) << "text " << PrintToString(c.text);
    }
  }
}
