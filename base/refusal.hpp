// A run that cannot go on: the text that says why and the exit status. Thrown
// where the problem is found and reported once, by main.
#pragma once

#include <exception>
#include <string>

namespace tessel {

inline constexpr int ExitRefused = 1;      // usage, unreadable input, refused values
inline constexpr int ExitResultFile = 30;  // the result file cannot be opened or written

// Where a program writes its diagnostics: tessel and tesselminus on standard
// output, the tools around them on standard error.
enum class Channel { StandardOutput, StandardError };

class Refusal : public std::exception {
 public:
  // One line; its line feed is added when it is reported.
  explicit Refusal(std::string line, int status = ExitRefused);
  // Text written as it stands (the usage text ends in its own line feed).
  static Refusal text(std::string text, int status);

  const char* what() const noexcept override { return text_.c_str(); }
  int status() const { return status_; }

  // Writes the text and returns the status, for main to return.
  int report(Channel channel = Channel::StandardOutput) const;

 private:
  Refusal(std::string text, int status, bool) : text_(std::move(text)), status_(status) {}
  std::string text_;  // with its final line feed
  int status_;
};

}  // namespace tessel
