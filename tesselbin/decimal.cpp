// Exact decimal numbers: reading the usual notation into fixed point, and the
// shortest exact text back.
#include "decimal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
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

constexpr auto PowersOfTen = [] {
  std::array<DecimalUnits, DecimalPlaces + 1> powers{};
  for (int i = 0; i <= DecimalPlaces; ++i) powers[static_cast<size_t>(i)] = powerOfTen(i);
  return powers;
}();

// The common notation, at most 18 digits and no exponent ("12", "-0.25"),
// without 128-bit arithmetic per digit; false for any other text.
bool readPlainDecimal(std::string_view text, Decimal* value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) i = 1;
  uint64_t digits = 0;
  int count = 0, places = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      if (++count > 18) return false;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      places += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || count - places > DecimalIntegerDigits) return false;
  const DecimalUnits units = DecimalUnits(digits) * PowersOfTen[static_cast<size_t>(DecimalPlaces - places)];
  if (units >= UnitsLimit) return false;
  value->units = negative ? -units : units;
  return true;
}

// The whole part and the fraction (in units) of a value, with one division in
// double precision corrected exactly, not a 128-bit division.
void splitUnits(DecimalUnits units, int64_t* whole, DecimalUnits* fraction) {
  int64_t guess = static_cast<int64_t>(static_cast<double>(units) / 1e27);
  DecimalUnits rest = units - DecimalUnits(guess) * UnitsPerOne;
  while (rest < 0) {
    --guess;
    rest += UnitsPerOne;
  }
  while (rest >= UnitsPerOne) {
    ++guess;
    rest -= UnitsPerOne;
  }
  *whole = guess;
  *fraction = rest;
}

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
  if (readPlainDecimal(text, value)) return DecimalReading::Number;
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

std::optional<int64_t> wholeValue(Decimal value) {
  if (value.units % UnitsPerOne != 0) return std::nullopt;
  return static_cast<int64_t>(value.units / UnitsPerOne);  // below 10^10: held
}

char* appendDecimal(char* out, Decimal value) {
  DecimalUnits units = value.units;
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  int64_t whole = 0;
  DecimalUnits fraction = 0;
  splitUnits(units, &whole, &fraction);
  out = std::to_chars(out, out + 24, whole).ptr;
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
  pending_ += value.units;
  // 16 held values (each below 10^37 units) sum to less than 2^127: then they
  // go into the two parts.
  if (++added_ == 16) fold();
}

void DecimalSum::fold() {
  const DecimalUnits sign = pending_ < 0 ? -1 : 1;
  int64_t whole = 0;
  DecimalUnits fraction = 0;
  splitUnits(pending_ * sign, &whole, &fraction);
  whole_ += sign * whole;
  fraction_ += sign * fraction;
  whole_ += fraction_ / UnitsPerOne;
  fraction_ %= UnitsPerOne;
  pending_ = 0;
  added_ = 0;
}

std::string DecimalSum::text() const {
  DecimalSum folded = *this;
  folded.fold();
  DecimalUnits whole = folded.whole_, fraction = folded.fraction_;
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
