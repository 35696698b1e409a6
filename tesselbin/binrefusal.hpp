// Refusals of tesselbin: one line naming the file, the line or the value it is
// about, thrown as a Refusal that main reports on standard error (status 1).
#pragma once

#include "console.hpp"
#include "refusal.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// Names and texts inside messages go through shown() (console.hpp): control
// bytes as C escapes, so that a message stays one line.

// "<file>: <what>" and "<file> line <n>: <what>".
[[noreturn]] void refuse(std::string_view file, std::string_view what);
[[noreturn]] void refuseLine(std::string_view file, int64_t line, std::string_view what);

}  // namespace tessel
