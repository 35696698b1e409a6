// Refusals and their one report.
#include "refusal.hpp"

#include "console.hpp"

#include <cstdio>

namespace tessel {

Refusal::Refusal(std::string line, int status) : text_(std::move(line) + "\n"), status_(status) {}

Refusal Refusal::text(std::string text, int status) { return Refusal(std::move(text), status, true); }

int Refusal::report(Channel channel) const {
  if (channel == Channel::StandardOutput)
    sayText(text_);
  else
    std::fputs(text_.c_str(), stderr);
  return status_;
}

}  // namespace tessel
