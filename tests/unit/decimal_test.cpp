// Exact decimals: texts read, combined and written back, from a table.
#include "decimal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessel::Decimal;
using tessel::DecimalReading;

// Pairs a text with how readDecimal must classify it and, for a number, what decimalText must
// write back. The first test walks the table of these rows; the later ones go through the read
// helper, then check subtraction, the 32-bit range test and DecimalSum, mostly by comparing
// written text, so that no floating-point rounding enters the expectations.
struct Reading {
  std::string text;
  DecimalReading reading;
  std::string written;  // the shortest exact text, when read
};

// Limits apply to the value, not its spelling: 100e-29 equals 1e-27 and is read, while 1e-28 needs
// a 28th decimal place and is refused. Magnitudes from 10000000000 are too large, yet zero passes
// with a huge exponent.
const std::vector<Reading> Readings = {
    {"0", DecimalReading::Number, "0"},
    {"-0", DecimalReading::Number, "0"},
    {"7", DecimalReading::Number, "7"},
    {"+7.90", DecimalReading::Number, "7.9"},
    {"-2", DecimalReading::Number, "-2"},
    {".5", DecimalReading::Number, "0.5"},
    {"5.", DecimalReading::Number, "5"},
    {"1e3", DecimalReading::Number, "1000"},
    {"1E+3", DecimalReading::Number, "1000"},
    {"2.5e-3", DecimalReading::Number, "0.0025"},
    {"12345e-4", DecimalReading::Number, "1.2345"},
    {"0.000000000000000000000000001", DecimalReading::Number, "0.000000000000000000000000001"},
    {"1e-27", DecimalReading::Number, "0.000000000000000000000000001"},
    {"100e-29", DecimalReading::Number, "0.000000000000000000000000001"},
    {"1e-28", DecimalReading::TooPrecise, ""},
    {"0.0000000000000000000000000001", DecimalReading::TooPrecise, ""},
    {"0.00000000000000000000000000010", DecimalReading::TooPrecise, ""},
    {"0.100000000000000000000000000000000000000000000", DecimalReading::Number, "0.1"},
    {"1234567890.123456789012345678901234567", DecimalReading::Number, "1234567890.123456789012345678901234567"},
    {"9999999999.999", DecimalReading::Number, "9999999999.999"},
    {"10000000000", DecimalReading::TooLarge, ""},
    {"1e10", DecimalReading::TooLarge, ""},
    {"1e999999999999", DecimalReading::TooLarge, ""},
    {"0e999999999999", DecimalReading::Number, "0"},
    {"1e-999999999999", DecimalReading::TooPrecise, ""},
    {"0000000000000000000000000000000000000000012", DecimalReading::Number, "12"},
    {"", DecimalReading::NotANumber, ""},
    {"-", DecimalReading::NotANumber, ""},
    {".", DecimalReading::NotANumber, ""},
    {"1e", DecimalReading::NotANumber, ""},
    {"inf", DecimalReading::NotANumber, ""},
    {"nan", DecimalReading::NotANumber, ""},
    {"0x10", DecimalReading::NotANumber, ""},
    {"1,5", DecimalReading::NotANumber, ""},
    {"1.5.2", DecimalReading::NotANumber, ""},
    {"--1", DecimalReading::NotANumber, ""},
};

TEST(Decimal, ReadsAndWritesTheTable) {
  for (const Reading& reading : Readings) {
    Decimal value;
    EXPECT_EQ(tessel::readDecimal(reading.text, &value), reading.reading) << reading.text;
    // Refused rows have no value to write; their last field is just a placeholder.
    if (reading.reading == DecimalReading::Number) {
      EXPECT_EQ(tessel::decimalText(value), reading.written) << reading.text;
    }
  }
}

Decimal read(const std::string& text) {
  Decimal value;
  // A failed reading is reported with its text, but the helper still returns and the calling test
  // goes on.
  EXPECT_EQ(tessel::readDecimal(text, &value), DecimalReading::Number) << text;
  return value;
}

TEST(Decimal, DifferencesAreExact) {
  // In doubles this difference falls just short of 2.
  EXPECT_EQ(tessel::decimalText(read("2.3") - read("0.3")), "2");
  EXPECT_EQ(tessel::decimalText(read("0.1") - read("0.3")), "-0.2");
  EXPECT_EQ(tessel::decimalText(read("-0.5") - read("0.25")), "-0.75");
  // A difference may exceed the magnitude that reading accepts.
  EXPECT_EQ(tessel::decimalText(read("9999999999.5") - read("-9999999999.5")), "19999999999");
}

TEST(Decimal, TruncationToThe32BitRange) {
  EXPECT_TRUE(tessel::truncatesToInt32(read("2147483647.999")));
  EXPECT_FALSE(tessel::truncatesToInt32(read("2147483648")));
  // Truncation drops the fraction towards zero, so this becomes -2147483648, the lowest value that
  // fits.
  EXPECT_TRUE(tessel::truncatesToInt32(read("-2147483648.999")));
  EXPECT_FALSE(tessel::truncatesToInt32(read("-2147483649")));
}

TEST(Decimal, SumsBeyondTheHeldMagnitudeStayExact) {
  tessel::DecimalSum sum;
  for (int i = 0; i < 1000; ++i) sum.add(read("9999999999.1"));
  sum.add(read("-0.2"));
  // 1000 * 9999999999.1 is 9999999999100, less 0.2.
  EXPECT_EQ(sum.text(), "9999999999099.8");
  tessel::DecimalSum mixed;
  mixed.add(read("0.7"));
  mixed.add(read("-2.25"));
  // Terms of opposite sign must borrow between whole part and fraction: 0.7 - 2.25.
  EXPECT_EQ(mixed.text(), "-1.55");
  EXPECT_EQ(tessel::DecimalSum().text(), "0");
}

}  // namespace
