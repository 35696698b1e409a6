// Refusals of tesselbin and the one-line form of names inside them.
#include "binrefusal.hpp"

#include <cstdint>

namespace tessel {

void refuse(std::string_view file, std::string_view what) {
  throw Refusal(shown(file) + ": " + std::string(what));
}

void refuseLine(std::string_view file, int64_t line, std::string_view what) {
  throw Refusal(shown(file) + " line " + std::to_string(line) + ": " + std::string(what));
}

}  // namespace tessel
