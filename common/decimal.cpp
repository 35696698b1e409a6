// Exact decimal numbers: reading the usual notation into fixed point, and the
// shortest exact text back.
#include "decimal.hpp"

#include <algorithm>
#include <cstring>

namespace tessel {

namespace {

constexpr DecimalUnits powerOfTen(int exponent) {
  DecimalUnits power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

constexpr DecimalUnits UnitsPerOne = powerOfTen(DecimalPlaces);
constexpr DecimalUnits UnitsLimit = powerOfTen(DecimalPlaces + DecimalIntegerDigits);
// Digits of the units that are held at most (the limit has one more).
constexpr int UnitDigits = DecimalPlaces + DecimalIntegerDigits;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Writes the digits of a non-negative number below 10^38 and returns the end.
char* appendUnsigned(char* out, DecimalUnits number) {
  char digits[48];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(number % 10));
    number /= 10;
  } while (number != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

}  // namespace

DecimalReading readDecimal(std::string_view text, Decimal* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The significant digits (leading zeros dropped) and the power of ten of the last one.
  DecimalUnits digits = 0;
  int significant = 0;  // digits held in `digits`
  int64_t exponent = 0;
  bool anyDigit = false;
  bool lostDigit = false;  // a nonzero digit beyond what the units can hold
  auto take = [&](char c, bool fraction) {
    anyDigit = true;
    if (significant == 0 && c == '0') {
      if (fraction) --exponent;
      return;
    }
    if (significant < UnitDigits + 1) {
      digits = digits * 10 + (c - '0');
      ++significant;
      if (fraction) --exponent;
    } else if (!fraction) {
      ++exponent;  // a digit of the integer part beyond any held magnitude
    } else if (c != '0') {
      lostDigit = true;
    }
  };
  while (i < text.size() && isDigit(text[i])) take(text[i++], false);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) take(text[i++], true);
  }
  if (!anyDigit) return DecimalReading::NotANumber;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == text.size() || !isDigit(text[i])) return DecimalReading::NotANumber;
    int64_t written = 0;
    while (i < text.size() && isDigit(text[i])) {
      written = std::min<int64_t>(written * 10 + (text[i++] - '0'), int64_t(1) << 40);
    }
    exponent += negativeExponent ? -written : written;
  }
  if (i != text.size()) return DecimalReading::NotANumber;

  if (digits == 0) {
    *value = Decimal{};
    return lostDigit ? DecimalReading::TooPrecise : DecimalReading::Number;
  }
  // The value is digits x 10^exponent; in units, digits x 10^(exponent + places).
  int64_t shift = exponent + DecimalPlaces;
  while (shift < 0) {
    if (digits % 10 != 0) return DecimalReading::TooPrecise;
    digits /= 10;
    ++shift;
  }
  if (lostDigit) return DecimalReading::TooPrecise;
  int length = 0;
  for (DecimalUnits rest = digits; rest != 0; rest /= 10) ++length;
  if (length + shift > UnitDigits) return DecimalReading::TooLarge;
  DecimalUnits units = digits * powerOfTen(static_cast<int>(shift));
  if (units >= UnitsLimit) return DecimalReading::TooLarge;
  value->units = negative ? -units : units;
  return DecimalReading::Number;
}

Decimal decimalOf(int64_t integer) { return {DecimalUnits(integer) * UnitsPerOne}; }

bool truncatesToInt32(Decimal value) {
  const DecimalUnits whole = value.units / UnitsPerOne;  // C++ division truncates toward zero
  return whole >= INT32_MIN && whole <= INT32_MAX;
}

char* appendDecimal(char* out, Decimal value) {
  DecimalUnits units = value.units;
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  out = appendUnsigned(out, units / UnitsPerOne);
  DecimalUnits fraction = units % UnitsPerOne;
  if (fraction == 0) return out;
  int places = DecimalPlaces;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  *out++ = '.';
  char digits[DecimalPlaces];
  for (int i = places - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + static_cast<int>(fraction % 10));
    fraction /= 10;
  }
  std::memcpy(out, digits, static_cast<size_t>(places));
  return out + places;
}

std::string decimalText(Decimal value) {
  char text[DecimalRoom];
  return std::string(text, appendDecimal(text, value));
}

void DecimalSum::add(Decimal value) {
  whole_ += value.units / UnitsPerOne;
  fraction_ += value.units % UnitsPerOne;
  // Keeps the fraction part within one unit, so it never overflows.
  whole_ += fraction_ / UnitsPerOne;
  fraction_ %= UnitsPerOne;
}

std::string DecimalSum::text() const {
  DecimalUnits whole = whole_, fraction = fraction_;
  if (whole > 0 && fraction < 0) {
    whole -= 1;
    fraction += UnitsPerOne;
  } else if (whole < 0 && fraction > 0) {
    whole += 1;
    fraction -= UnitsPerOne;
  }
  const bool negative = whole < 0 || fraction < 0;
  std::string text = negative ? "-" : "";
  char digits[48];
  text.append(digits, appendUnsigned(digits, negative ? -whole : whole));
  if (fraction != 0) {
    const std::string rest = decimalText(Decimal{negative ? -fraction : fraction});
    text += rest.substr(rest.find('.'));
  }
  return text;
}

}  // namespace tessel
