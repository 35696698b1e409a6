// A refusal of tesselbin: one line naming the file, the line or the value it is
// about, reported once by main with exit status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

class BinRefusal : public std::runtime_error {
 public:
  explicit BinRefusal(const std::string& line) : std::runtime_error(line) {}
};

// A name or text as it can stand inside a one-line message: control bytes as C
// escapes (\n, \r, \t, \xNN), everything else as it is.
std::string shown(std::string_view text);

// "<file>: <what>" and "<file> line <n>: <what>".
[[noreturn]] void refuse(std::string_view file, std::string_view what);
[[noreturn]] void refuseLine(std::string_view file, int64_t line, std::string_view what);

}  // namespace tessel
