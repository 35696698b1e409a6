// The decimal numbers, and the sizes as atoi reads them.
#include "numbers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tessel {

namespace {

// Whether a number in the usual notation lies below 1 in magnitude, from its
// digits alone: the place of its first nonzero digit plus its exponent, for a
// text whose double is out of range (the one thing that tells a tiny number
// from a huge one: "1" and 400 zeros then "e-1" is huge, "0." and 400 zeros
// then "1" is tiny).
bool belowOne(std::string_view text) {
  const auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  size_t i = text.starts_with('-') ? 1 : 0;
  bool found = false;  // a nonzero digit
  int64_t integerDigits = 0;  // from the first nonzero one
  for (; digit(i); ++i) {
    found = found || text[i] != '0';
    integerDigits += found;
  }
  int64_t place = found ? integerDigits - 1 : 0;  // the power of ten of the first nonzero digit
  if (i < text.size() && text[i] == '.') {
    for (++i; digit(i); ++i) {
      if (found) continue;
      --place;
      found = text[i] != '0';
    }
  }
  if (!found) return true;  // zero, never out of range
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const bool negative = ++i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Held far beyond any count of digits a text can have: past that, the sign decides.
    for (; digit(i); ++i) exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 50);
    if (negative) exponent = -exponent;
  }
  return place + exponent < 0;
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text, bool lowIsZero) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  for (const char c : text)
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    if (lowIsZero && belowOne(text)) return text.front() == '-' ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> positiveInteger(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return std::nullopt;  // also stops the accumulation overflowing
  }
  if (negative || value == 0) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace tessel
