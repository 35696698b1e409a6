// One progress line on standard error, rewritten in place, for long work
// (tesselbin's reads, tesselfit's iterations): only when standard error is a
// terminal and the user did not ask for quiet, so that logs, files and tests
// never see it. The line is cleared before anything else is written there.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

class Progress {
 public:
  Progress(std::string_view tool, bool quiet);
  ~Progress();  // clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A new step, shown at once: "<tool>: <step>".
  void step(std::string_view what);
  // How far the step is: "<tool>: <step>: <done> <unit> (<rate> <unit>/s)",
  // shown at most a few times a second, looked at only for counts with the
  // bits of skipped all 0 (by default a multiple of 65536): cheap to call
  // for every read.
  void done(int64_t count, std::string_view unit, int64_t skipped = 0xffff);
  // Clears the line, for a message to follow on standard error.
  void clear();

 private:
  void show(const std::string& line);

  bool shown_ = false;
  bool enabled_;
  std::string tool_;
  std::string step_;
  std::chrono::steady_clock::time_point started_, lastShown_;
};

}  // namespace tessel
