// Test support: running the built programs in a folder and collecting what
// they print and their exit status.
#pragma once

#include "tempdir.hpp"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

// The frozen clock of reproducible runs, and its calendar time.
inline constexpr const char* FrozenTime = "2026-01-01 00:00:00";
inline constexpr unsigned FrozenEpoch = 1767225600;

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs program with args in folder dir. prefix goes before the program in the
// shell command (an environment, faketime, ulimit).
inline Outcome runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                     const std::string& prefix = "") {
  std::string command = "cd " + shellQuoted(dir.path().string()) + " && " + prefix + shellQuoted(program);
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
  command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err) + " </dev/null";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.out = readFile(out);
  outcome.err = readFile(err);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return outcome;
}

// The shell prefix that freezes the clock of a run at the given time.
inline std::string frozenAt(const std::string& time) { return "TZ=UTC faketime -f " + shellQuoted(time) + " "; }

// Whether this test binary was built with AddressSanitizer (which reserves more
// virtual memory than a ulimit -v allows).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool BuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool BuiltWithAddressSanitizer = true;
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif
