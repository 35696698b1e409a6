// What every fuzz target shares: the check that stops it at the first broken
// promise, a fuzz input read as a stream of small decisions, and a scratch
// folder for targets that need real files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

// Prints the promise that broke and aborts, which libFuzzer and the replay
// program both report as a crash.
[[noreturn]] inline void fuzzFailure(const char* promise, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, promise);
  std::abort();
}
#define FUZZ_REQUIRE(promise) ((promise) ? (void)0 : fuzzFailure(#promise, __FILE__, __LINE__))

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The bytes of an input, taken from the front; an exhausted input gives zeros,
// so every input decodes to something. Each read is a statement of its own, so
// that an input decodes the same whichever compiler built the target.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool empty() const { return p_ == end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | byte();
    return w;
  }
  // From 0 to n - 1.
  uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : word() % n; }

  // A positive finite double: mostly of moderate size, one time in four from
  // any binade, subnormals included.
  double positive() {
    const bool anySize = byte() >= 192;
    const uint32_t high = byte();
    const double mantissa = 1 + (high << 8 | byte()) / 65536.0;
    const int exponent = anySize ? -1074 + static_cast<int>(below(2098)) : -16 + static_cast<int>(below(49));
    return std::ldexp(mantissa, exponent);
  }

  // A double strictly between 0 and 1: mostly spread over the interval, one
  // time in eight within a hair of 0, one time in eight within a hair of 1.
  double openUnit() {
    const uint8_t kind = byte();
    if (kind >= 224) {
      const double mantissa = 1 + byte() / 256.0;
      return std::ldexp(mantissa, -1 - static_cast<int>(below(1074)));
    }
    if (kind >= 192) return 1 - std::ldexp(1.0, -1 - static_cast<int>(below(53)));
    return (word() + 0.5) / 4294967296.0;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A folder of this process's own under the temporary directory, removed at
// exit (held on the heap, so that it outlives every static destructor).
inline const std::string& scratchFolder() {
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessel-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fuzzFailure("a scratch folder can be made", __FILE__, __LINE__);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

inline std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratchFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_REQUIRE(file != nullptr);
  FUZZ_REQUIRE(std::fwrite(data, 1, size, file) == size);
  FUZZ_REQUIRE(std::fclose(file) == 0);
  return path;
}

