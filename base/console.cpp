// Standard output and the default stream number format.
#include "console.hpp"

#include "refusal.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace tessel {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void ignoreClosedConsole() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// The reason of the first failed write of standard output, for the line that
// exitStatus says; 0 while none failed (or the reason is not known).
std::atomic<int> standardOutputError{0};

// Writes the text to standard output and flushes it; false, with the reason
// kept, when either failed.
bool written(std::string_view text) {
  const bool put = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const int putError = put ? 0 : errno;
  const bool flushed = std::fflush(stdout) == 0;
  if (put && flushed && !std::ferror(stdout)) return true;
  int none = 0;
  const int reason = !put ? putError : !flushed ? errno : 0;
  if (reason != 0) standardOutputError.compare_exchange_strong(none, reason);
  return false;
}

}  // namespace

bool sayText(std::string_view text) { return written(text); }

void say(std::string_view line) { written(std::string(line) + "\n"); }

void sayOnStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void note(std::string_view tool, std::string_view line) {
  // One write for the whole line, so that no other thread's line lands inside it.
  std::string text;
  text.reserve(tool.size() + line.size() + 3);
  text.append(tool).append(": ").append(line).append("\n");
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void writeData(std::string_view text) {
  if (!written(text)) throw Refusal("unable to write standard output");
}

int exitStatus(std::string_view program, int status) {
  const bool outputWritten = written("");
  // stderr is unbuffered: every failed write of it has set its error flag.
  const bool errorWritten = !std::ferror(stderr);
  if (status != 0 || (outputWritten && errorWritten)) return status;
  if (!outputWritten) {
    const int reason = standardOutputError.load();
    sayOnStandardError(std::string(program) + ": standard output could not be written" +
                       (reason != 0 ? " (" + std::string(std::strerror(reason)) + ")" : std::string()));
  }
  return ExitConsole;
}

char* appendNumber(char* out, double value) {
  // to_chars in general notation with a precision is printf's %.6g, which is
  // what an unmodified ostream writes.
  return std::to_chars(out, out + NumberRoom, value, std::chars_format::general, 6).ptr;
}

char* appendNumber(char* out, int64_t value) {
  return std::to_chars(out, out + NumberRoom, value).ptr;
}

namespace {

// The length of the valid UTF-8 sequence of a printable character at p, 0 when
// there is none (a stray byte, an overlong form, a surrogate, a C1 control).
size_t printableSequence(const unsigned char* p, const unsigned char* end) {
  const auto continues = [&](size_t i) { return p + i < end && (p[i] & 0xc0) == 0x80; };
  if (p[0] >= 0xc2 && p[0] <= 0xdf && continues(1)) return p[0] == 0xc2 && p[1] < 0xa0 ? 0 : 2;
  if (p[0] >= 0xe0 && p[0] <= 0xef && continues(1) && continues(2)) {
    if (p[0] == 0xe0 && p[1] < 0xa0) return 0;  // overlong
    if (p[0] == 0xed && p[1] >= 0xa0) return 0;  // surrogate
    return 3;
  }
  if (p[0] >= 0xf0 && p[0] <= 0xf4 && continues(1) && continues(2) && continues(3)) {
    if (p[0] == 0xf0 && p[1] < 0x90) return 0;  // overlong
    if (p[0] == 0xf4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string shown(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++p;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      ++p;
    } else if (const size_t n = c >= 0x80 ? printableSequence(p, end) : 0; n > 0) {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    } else {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
      ++p;
    }
  }
  return out;
}

std::string formatNumber(double value) {
  char text[NumberRoom];
  return std::string(text, appendNumber(text, value));
}

std::string seventeenDigits(double value) {
  char text[NumberRoom];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string exactText(double value) {
  char text[NumberRoom];
  return std::string(text, std::to_chars(text, text + NumberRoom, value).ptr);
}

std::string formatNumber(int64_t value) {
  char text[NumberRoom];
  return std::string(text, appendNumber(text, value));
}

}  // namespace tessel
