// Standard output: every line is written whole and flushed at once, numbers in
// the default format of the standard streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// Writes text as it stands and flushes it.
void sayText(std::string_view text);
// Writes one line (a line feed is appended) and flushes it.
void say(std::string_view line);
// Writes one line on standard error and flushes it.
void sayOnStandardError(std::string_view line);

// General notation with six significant digits, as `std::cout << value` writes it.
std::string formatNumber(double value);
std::string formatNumber(int64_t value);

// Room that appendNumber needs for one number.
inline constexpr int NumberRoom = 32;
// Writes the number at out (NumberRoom bytes free) and returns the end.
char* appendNumber(char* out, double value);
char* appendNumber(char* out, int64_t value);

}  // namespace tessel
