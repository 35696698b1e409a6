// A run that cannot go on: the text that says why and the exit status. Thrown
// where the problem is found and reported once, by main.
//
// Two forms. tessel and tesselminus print their own lines as they stand, on
// standard output. The tools around them (tesselbin, tesselfit,
// tesselregions) print one line on standard error in one form:
//   <tool>: <file>:<line>: <what>    (a line of a file)
//   <tool>: <file>: <what>           (a file)
//   <tool>: <what>                   (no file involved)
//   <tool>: <what> (see <tool> --help)   (a command line that cannot be used)
// A refusal made by the shared readers carries both: the programs' line and
// the tools' form of the same refusal.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

inline constexpr int ExitRefused = 1;      // usage, unreadable input, refused values
inline constexpr int ExitResultFile = 30;  // the result file cannot be opened or written
// A run whose files are whole but whose console (standard output or standard
// error: a log) could not be written: a full disk, a file size limit, a reader
// gone. Apart from 1 and 30, so that a script tells lost lines from lost files.
inline constexpr int ExitConsole = 31;

// Where a program writes its diagnostics: tessel and tesselminus on standard
// output, the tools around them on standard error.
enum class Channel { StandardOutput, StandardError };

class Refusal : public std::exception {
 public:
  // One line; its line feed is added when it is reported.
  explicit Refusal(std::string line, int status = ExitRefused);
  // Text written as it stands (the usage text ends in its own line feed).
  static Refusal text(std::string text, int status);

  // The tools' form: "<file>: <what>", "<file>:<line>: <what>", "<what>"
  // (file names shown as console.hpp shows text), and a usage error.
  static Refusal about(std::string_view file, std::string_view what);
  static Refusal atLine(std::string_view file, int64_t line, std::string_view what);
  static Refusal usage(std::string_view what);

  // The same refusal with its line in the tools' form given apart (a usage
  // error there when toolForm is one), for a refusal of the shared readers
  // that the tools report in their own words.
  Refusal inToolForm(Refusal toolForm) &&;

  const char* what() const noexcept override { return text_.c_str(); }
  int status() const { return status_; }

  // Writes the text and returns the status, for main to return.
  int report(Channel channel = Channel::StandardOutput) const;
  // Writes "<tool>: " and the line in the tools' form on standard error, and
  // returns the status.
  int reportFor(std::string_view tool) const;

 private:
  Refusal(std::string text, int status, bool) : text_(std::move(text)), status_(status) {}
  std::string text_;  // with its final line feed
  int status_;
  std::optional<std::string> toolLine_;  // without the tool's name and line feed, when it differs
  bool usage_ = false;                   // a command line that cannot be used
};

}  // namespace tessel
