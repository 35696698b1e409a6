// Exact decimal numbers, as text files write them: fixed point with 27 fraction
// digits in a 128-bit integer, so that sums and differences of values such as
// 2.3 and 0.3 are exact (2.3 - 0.3 is 2, not 1.9999999999999998).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

__extension__ using DecimalUnits = __int128;

inline constexpr int DecimalPlaces = 27;
// Magnitudes from 10^10 on are not held, so that the sum or difference of two
// held values never overflows the units.
inline constexpr int DecimalIntegerDigits = 10;

struct Decimal {
  DecimalUnits units = 0;  // the value times 10^DecimalPlaces

  friend bool operator==(Decimal, Decimal) = default;
  friend auto operator<=>(Decimal a, Decimal b) { return a.units <=> b.units; }
};

enum class DecimalReading {
  Number,      // read exactly
  NotANumber,  // not the decimal notation (inf, nan, a word, hexadecimal)
  TooLarge,    // magnitude of 10^DecimalIntegerDigits or more
  TooPrecise,  // more than DecimalPlaces digits after the decimal point
};

// Reads the whole text as a decimal number: an optional sign, digits with an
// optional decimal point (digits before or after it), an optional exponent
// (e or E, an optional sign, digits).
DecimalReading readDecimal(std::string_view text, Decimal* value);

Decimal decimalOf(int64_t integer);  // |integer| below 10^DecimalIntegerDigits
inline Decimal operator+(Decimal a, Decimal b) { return {a.units + b.units}; }
inline Decimal operator-(Decimal a, Decimal b) { return {a.units - b.units}; }
inline bool isZero(Decimal value) { return value.units == 0; }

// Whether the value, truncated toward zero, is a 32-bit signed integer (the
// form in which the programs use a bin value).
bool truncatesToInt32(Decimal value);

// The value as a whole number; nothing where it has a fraction.
std::optional<int64_t> wholeValue(Decimal value);

// The shortest exact text: no exponent, no trailing fraction zeros, no point
// for a whole number ("2", "-0.25", "1000").
inline constexpr int DecimalRoom = 48;  // room that appendDecimal needs
char* appendDecimal(char* out, Decimal value);
std::string decimalText(Decimal value);

// A sum of many held values (a chromosome's bins), which can grow beyond the
// magnitude one Decimal holds: whole units and the fraction kept apart.
class DecimalSum {
 public:
  void add(Decimal value);
  std::string text() const;

 private:
  void fold();

  DecimalUnits whole_ = 0;     // sum of the integer parts
  DecimalUnits fraction_ = 0;  // sum of the fraction parts, in units
  DecimalUnits pending_ = 0;   // the values added since the last fold
  int added_ = 0;
};

}  // namespace tessel
