// The numeric fields of the files tesselregions reads: each number fills its
// whole field, as the programs write it.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tessel {

// A decimal integer filling the whole field: an optional minus sign and digits.
inline bool wholeInteger(std::string_view field, int64_t* value) {
  if (field.empty() || field.front() == '+') return false;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), *value);
  return error == std::errc() && end == field.data() + field.size();
}

// A decimal number filling the whole field (no hexadecimal form).
inline bool wholeNumber(std::string_view field, double* value) {
  if (field.empty() || field.front() == '+') return false;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), *value,
                                      std::chars_format::general);
  return error == std::errc() && end == field.data() + field.size();
}

}  // namespace tessel
