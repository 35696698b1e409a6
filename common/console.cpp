// Standard output and the default stream number format.
#include "console.hpp"

#include <charconv>
#include <cstdio>

namespace tessel {

void sayText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void say(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void sayOnStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

char* appendNumber(char* out, double value) {
  // to_chars in general notation with a precision is printf's %.6g, which is
  // what an unmodified ostream writes.
  return std::to_chars(out, out + NumberRoom, value, std::chars_format::general, 6).ptr;
}

char* appendNumber(char* out, int64_t value) {
  return std::to_chars(out, out + NumberRoom, value).ptr;
}

std::string formatNumber(double value) {
  char text[NumberRoom];
  return std::string(text, appendNumber(text, value));
}

std::string formatNumber(int64_t value) {
  char text[NumberRoom];
  return std::string(text, appendNumber(text, value));
}

}  // namespace tessel
