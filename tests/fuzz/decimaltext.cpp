// Exact decimals on arbitrary bytes: a text read as a number writes back as a
// text that reads as the same number, lies where the double of the same text
// lies, and stays exact through a difference; a text in the plain notation is
// never taken for something else.
#include "decimal.hpp"

#include "fuzzinput.hpp"

#include <string>

using namespace tessel;

namespace {

// Digits, one optional point among them, an optional sign in front, an optional
// exponent: what readDecimal must read (or refuse by size, not by notation).
bool isNotation(std::string_view text) {
  size_t i = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') point = true; else digits = true;
  }
  if (!digits) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Decimal value;
  const DecimalReading reading = readDecimal(text, &value);
  FUZZ_REQUIRE((reading == DecimalReading::NotANumber) == !isNotation(text));
  if (reading != DecimalReading::Number) return 0;

  const std::string written = decimalText(value);
  Decimal again;
  FUZZ_REQUIRE(readDecimal(written, &again) == DecimalReading::Number);
  FUZZ_REQUIRE(again == value);

  const double expected = std::strtod(text.c_str(), nullptr);
  const double held = static_cast<double>(value.units) / 1e27;
  FUZZ_REQUIRE(std::fabs(held - expected) <= 1e-12 * std::fmax(1.0, std::fabs(expected)));

  // (v - w) + w is v, exactly, whatever w.
  const Decimal other = decimalOf(static_cast<int64_t>(size % 1000) - 500);
  FUZZ_REQUIRE((value - other) + other == value);
  return 0;
}
