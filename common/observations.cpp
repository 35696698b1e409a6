// Observation file reader.
#include "observations.hpp"

#include "console.hpp"
#include "input.hpp"
#include "lines.hpp"
#include "memory.hpp"

#include <charconv>
#include <limits>
#include <sstream>
#include <unistd.h>

bool parseObservationLine(std::string_view line, int32_t* binIndex, double* value) {
  std::istringstream in{std::string(line)};
  int32_t index;
  double number;
  if (!(in >> index >> number)) return false;
  *binIndex = index;
  *value = number;
  return true;
}

namespace {

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool scanObservationLine(std::string_view line, int32_t* binIndex, double* value) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && isBlank(*p)) ++p;

  // The index: an optional minus and at most nine digits, so it cannot overflow.
  const bool negativeIndex = p < end && *p == '-';
  if (negativeIndex) ++p;
  const char* digits = p;
  int32_t index = 0;
  while (p < end && isDigit(*p) && p - digits < 9) index = index * 10 + (*p++ - '0');
  if (p == digits || p == end || !isBlank(*p)) return parseObservationLine(line, binIndex, value);
  while (p < end && isBlank(*p)) ++p;

  // The value: an optional minus, digits, and a fraction after a decimal point.
  const char* number = p;
  const bool negativeValue = p < end && *p == '-';
  if (negativeValue) ++p;
  digits = p;
  int64_t whole = 0;
  while (p < end && isDigit(*p) && p - digits < 15) whole = whole * 10 + (*p++ - '0');
  if (p == digits) return parseObservationLine(line, binIndex, value);
  bool fraction = false;
  if (p < end && *p == '.') {
    const char* point = ++p;
    while (p < end && isDigit(*p)) ++p;
    if (p == point) return parseObservationLine(line, binIndex, value);
    fraction = true;
  }
  // What follows must end the number for stream extraction too.
  if (p < end && !isBlank(*p) && *p != '\r') return parseObservationLine(line, binIndex, value);

  double number64;
  if (fraction) {
    // Correctly rounded, like the strtod behind stream extraction; a fraction
    // beyond the range of a double is left to the stream rules.
    const std::from_chars_result read = std::from_chars(number, p, number64);
    if (read.ec != std::errc() || read.ptr != p) return parseObservationLine(line, binIndex, value);
  } else {
    // At most 15 digits convert exactly; the minus applies after, so "-0" stays -0.0.
    number64 = static_cast<double>(whole);
    if (negativeValue) number64 = -number64;
  }
  *binIndex = negativeIndex ? -index : index;
  *value = number64;
  return true;
}

namespace {

// Grows by half rather than doubling, so the sequences stay close to their need.
template <class T>
void append(std::vector<T>& sequence, T element) {
  if (sequence.size() == sequence.capacity())
    sequence.reserve(sequence.capacity() + sequence.capacity() / 2 + 1024);
  sequence.push_back(element);
}

}  // namespace

void readData(const std::string& name, std::vector<int32_t>& binIndices,
              std::vector<double>& values, int32_t* count) {
  const std::string cannotRead = "Error opening input file" + name;
  InputFile file;
  if (!openInput(name, &file)) fail(cannotRead, ExitRefused);

  onAllocationFailure("Unable to allocate memory for the records of " + name);
  bool tooMany = false;
  const auto readChunk = [&file](char* buffer, size_t size) { return readInput(file, buffer, size); };
  LinesEnd end = forEachLineOf(readChunk, [&](std::string_view line) {
    int32_t index;
    double value;
    if (!scanObservationLine(line, &index, &value)) return true;
    if (binIndices.size() == static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      tooMany = true;
      return false;
    }
    append(binIndices, index);
    append(values, value);
    return true;
  });
  if (end == LinesEnd::ReadError && file.corrupt) fail("Corrupt or truncated gzip file " + name, ExitRefused);
  if (end == LinesEnd::ReadError) fail(cannotRead, ExitRefused);
  if (tooMany) fail("More than 2147483647 records in " + name, ExitRefused);
  closeInput(file);

  *count = static_cast<int32_t>(binIndices.size());
  say("There are " + formatNumber(int64_t{*count}) + " nonzero counts.");
}
