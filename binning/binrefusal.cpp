// Refusals of tesselbin and the one-line form of names inside them.
#include "binrefusal.hpp"

#include <cstdint>

namespace tessel {

// Builds one-line refusal messages and throws them. Both refuse functions pass the file name
// through shown, so a line feed in it cannot split the message, but insert the reason unchanged; a
// caller quoting a name there must escape it first.
std::string shown(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up, as in UTF-8, do not compare below the space and stay as they
  // are.
  for (unsigned char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < ' ' || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void refuse(std::string_view file, std::string_view what) {
  throw Refusal(shown(file) + ": " + std::string(what));
}

void refuseLine(std::string_view file, int64_t line, std::string_view what) {
  throw Refusal(shown(file) + " line " + std::to_string(line) + ": " + std::string(what));
}

}  // namespace tessel
