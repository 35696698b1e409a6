// Refusals and their one report.
#include "refusal.hpp"

#include "console.hpp"

#include <cstdio>

namespace tessel {

// Keeps a refusal as text ready to print: report writes it whole, while reportFor puts the tool's
// name before a line without its line feed, taking the line inToolForm stored if there is one.
Refusal::Refusal(std::string line, int status) : text_(std::move(line) + "\n"), status_(status) {}

// The third argument only selects the private constructor, which adds no line feed.
Refusal Refusal::text(std::string text, int status) { return Refusal(std::move(text), status, true); }

Refusal Refusal::about(std::string_view file, std::string_view what) {
  return Refusal(shown(file) + ": " + std::string(what));
}

Refusal Refusal::atLine(std::string_view file, int64_t line, std::string_view what) {
  return Refusal(shown(file) + ":" + formatNumber(line) + ": " + std::string(what));
}

Refusal Refusal::usage(std::string_view what) {
  // Braces are needed: with parentheses this would declare a function.
  Refusal refusal{std::string(what)};
  refusal.usage_ = true;
  return refusal;
}

Refusal Refusal::inToolForm(Refusal toolForm) && {
  std::string line = toolForm.text_;
  // Drops the line feed its constructor added, so toolForm's text must not be empty; its status is
  // ignored.
  line.pop_back();
  toolLine_ = std::move(line);
  usage_ = toolForm.usage_;
  return std::move(*this);
}

int Refusal::report(Channel channel) const {
  // A refusal that standard output cannot take (a full disk) is said where it can still be seen.
  if (channel == Channel::StandardError || !sayText(text_)) std::fputs(text_.c_str(), stderr);
  return status_;
}

int Refusal::reportFor(std::string_view tool) const {
  std::string line = std::string(tool) + ": ";
  if (toolLine_) {
    line += *toolLine_;
  } else {
    // All but the final line feed: "a.bed: bad\n" gives "<tool>: a.bed: bad".
    line.append(text_, 0, text_.size() - 1);
  }
  if (usage_) line += " (see " + std::string(tool) + " --help)";
  sayOnStandardError(line);
  return status_;
}

}  // namespace tessel
