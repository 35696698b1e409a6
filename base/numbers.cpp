// The sizes as atoi reads them.
#include "numbers.hpp"

#include <cctype>

namespace tessel {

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
