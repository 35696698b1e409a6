// The progress line.
#include "progress.hpp"

#include "console.hpp"

#include <cstdio>
#include <unistd.h>

namespace tessel {

namespace {

constexpr auto Every = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(std::string_view tool, bool quiet)
    : enabled_(!quiet && ::isatty(STDERR_FILENO) == 1), tool_(tool), started_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { clear(); }

void Progress::show(const std::string& line) {
  // Carriage return, the line, and the rest of the old one erased.
  const std::string text = "\r" + line + "\x1b[K";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::clear() {
  // With progress disabled nothing is ever shown, so the destructor writes no escape sequence into
  // a log.
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::step(std::string_view what) {
  if (!enabled_) return;
  step_ = what;
  // Setting both times makes the rate count from this step and keeps its name alone on screen for
  // the first 200 ms.
  started_ = lastShown_ = std::chrono::steady_clock::now();
  show(tool_ + ": " + step_);
}

void Progress::done(int64_t count, std::string_view unit, int64_t skipped) {
  // The mask is tested before the clock is read: with 0xffff, a count of 131072 goes on and 131073
  // returns here.
  if (!enabled_ || (count & skipped) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastShown_ < Every) return;
  lastShown_ = now;
  // The rate is the average since the step began: 65536 reads after half a second show as 131072
  // per second.
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const std::string rate = seconds > 0 ? formatNumber(static_cast<double>(count) / seconds) : "0";
  show(tool_ + ": " + step_ + ": " + formatNumber(count) + " " + std::string(unit) + " (" + rate + " " +
       std::string(unit) + "/s)");
}

}  // namespace tessel
