// Standard output: every line is written whole and flushed at once, numbers in
// the default format of the standard streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// A file size limit (ulimit -f) makes a write fail instead of ending the
// process with SIGXFSZ: called first in every main, so that each failed write
// is seen and reported by the code that made it.
void ignoreFileSizeSignal();

// A console read by a process that went away (tessel ... | head -1) makes a
// console write fail instead of ending the run with SIGPIPE: the result file
// is what the run makes, so tessel and tesselminus go on to write it.
void ignoreClosedConsole();

// Writes text as it stands and flushes it; false when it could not be
// written. A failed write does not stop the run (the result file is what a
// run makes), but it is remembered: see exitStatus.
bool sayText(std::string_view text);
// Writes one line (a line feed is appended) and flushes it.
void say(std::string_view line);
// Writes one line on standard error and flushes it.
void sayOnStandardError(std::string_view line);
// A tool's note beside its data, on standard error: "<tool>: <line>".
void note(std::string_view tool, std::string_view line);
// The tools' data on standard output, flushed; throws the Refusal "unable to
// write standard output" when it cannot be written (a full disk, a file size
// limit, a reader gone).
void writeData(std::string_view text);

// The status main ends with: status, or, where it is 0 and a line of the
// console could not be written (standard output or standard error, through
// any call), ExitConsole; a failed standard output is then said on standard
// error, "<program>: standard output could not be written (<reason>)".
int exitStatus(std::string_view program, int status);

// General notation with six significant digits, as `std::cout << value` writes it.
std::string formatNumber(double value);
// The shortest text that reads back as the same double (1e+300, 0.1, 3).
std::string exactText(double value);
// Seventeen significant digits, printf's %.17g (0.10000000000000001, 3):
// the numbers of the domain model's parameter file and of tesselfit describe.
std::string seventeenDigits(double value);
std::string formatNumber(int64_t value);

// A name or argument as a message shows it, on one line and harmless to a
// terminal: line feeds, carriage returns and tabs as \n, \r and \t, every
// other control character (C1 ones of UTF-8 included) and every byte that is
// not part of valid UTF-8 as \xNN; printable text, UTF-8 included, as it is.
std::string shown(std::string_view text);

// Room that appendNumber needs for one number.
inline constexpr int NumberRoom = 32;
// Writes the number at out (NumberRoom bytes free) and returns the end.
char* appendNumber(char* out, double value);
char* appendNumber(char* out, int64_t value);

}  // namespace tessel
