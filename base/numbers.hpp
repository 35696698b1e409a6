// The numbers of the tools' arguments and file fields, each filling its whole
// text: one whole-number parser with its range in the type, one decimal
// parser. (tessel and tesselminus keep their own conversions of the sizes,
// the parameter lines and the observation records, as atoi and the streams do.)
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// An optional minus (only where the range has negative numbers) and decimal
// digits, nothing else: no plus, no blanks, no fraction, no exponent.
template <std::integral T, T Lowest = std::numeric_limits<T>::min(), T Highest = std::numeric_limits<T>::max()>
struct WholeNumber {
  static_assert(Lowest <= Highest);
  using Type = T;

  static std::optional<T> parse(std::string_view text) {
    if (text.empty() || text.front() == '+' || (text.front() == '-' && Lowest >= 0)) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < Lowest || value > Highest)
      return std::nullopt;
    return value;
  }

  // The range as a usage text gives it: "1 to 255".
  static std::string range() { return std::to_string(Lowest) + " to " + std::to_string(Highest); }
  // What a refusal says the text must be: "a whole number from 1 to 255".
  static std::string rule() { return "a whole number from " + range(); }
};

// A decimal number in the usual notation (digits, an optional point and
// fraction, an optional exponent; an optional minus), finite, filling the
// text: no plus, no blanks, no hexadecimal, no inf or nan. A magnitude below
// the smallest double (1e-400, or 0. and 400 zeros before a 1) reads as 0
// when lowIsZero, else as no number; one above the largest (1e400, or 1 and
// 400 zeros, whatever exponent follows) is no number either way.
std::optional<double> decimalNumber(std::string_view text, bool lowIsZero = false);

// The BINSIZE and CHROMOSOMESIZE of tessel and tesselminus (and BINSIZE of
// tesselregions, which takes theirs): converted as atoi does (leading white
// space, an optional sign, the digits up to the first other character:
// "25bp" is 25), but nothing for text without digits, for 0 or below, and for
// numbers outside the 32-bit signed range.
std::optional<int32_t> positiveInteger(const char* text);

}  // namespace tessel
