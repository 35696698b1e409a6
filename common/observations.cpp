// Observation file reader.
#include "observations.hpp"

#include "console.hpp"
#include "domain.hpp"
#include "input.hpp"
#include "lines.hpp"

#include <charconv>
#include <limits>
#include <new>
#include <sstream>

namespace tessel {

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

// The line that refuses a record once the file's record count is known.
Refusal refusalOf(const RecordRefusal& record, int32_t count, const ValueRule& rule) {
  switch (record.kind) {
    case RecordRefusal::Kind::OutsideChromosome:
      return Refusal(formatNumber(int64_t{record.bin}) + " **" + formatNumber(int64_t{count}));
    case RecordRefusal::Kind::ValueOutOfRange:
      return Refusal("Value out of range at bin " + formatNumber(int64_t{record.bin}));
    case RecordRefusal::Kind::RuleRefused:
      break;
  }
  return Refusal(rule.refusal(record.value, record.bin));
}

}  // namespace

BinValueArray Observations::accepted() && {
  if (noRoom) throw *noRoom;
  if (refusedRecord) throw refusalOf(*refusedRecord, count, rule);
  return std::move(binValues);
}

Observations readData(const std::string& name, int32_t chromosomeSize, ValueRule rule) {
  Observations read;
  read.rule = rule;
  // Without room for the bin values the file is still read to the end, so its
  // record count is printed before the refusal, as when the values come last.
  try {
    read.binValues = BinValueArray(chromosomeSize);
  } catch (const Refusal& refusal) {
    read.noRoom = refusal;
  }

  const std::string cannotRead = "Error opening input file" + shown(name);
  InputFile file;
  if (!file.open(name)) throw Refusal(cannotRead);

  int32_t* const bins = read.binValues.data();
  const bool applying = bins != nullptr;
  int64_t count = 0;
  bool tooMany = false;
  LinesEnd end;
  try {
    const auto readChunk = [&file](char* buffer, size_t size) { return file.read(buffer, size); };
    end = forEachLineOf(readChunk, [&](std::string_view line) {
      int32_t bin;
      double value;
      if (!scanObservationLine(line, &bin, &value)) return true;
      if (count == std::numeric_limits<int32_t>::max()) {
        tooMany = true;
        return false;
      }
      ++count;
      if (read.refusedRecord) return true;  // only the first refused record is reported
      if (!isBinOf(bin, chromosomeSize)) {
        read.refusedRecord = {RecordRefusal::Kind::OutsideChromosome, bin, 0};
      } else if (!fitsBinValue(value)) {
        read.refusedRecord = {RecordRefusal::Kind::ValueOutOfRange, bin, 0};
      } else {
        const int32_t stored = static_cast<int32_t>(value);
        if (rule.accepts != nullptr && !rule.accepts(stored)) {
          read.refusedRecord = {RecordRefusal::Kind::RuleRefused, bin, stored};
        } else if (applying) {
          bins[bin] = stored;
          read.changes.fractional += stored != value;
          read.changes.negative += stored < 0;
        }
      }
      return true;
    });
  } catch (const std::bad_alloc&) {
    throw Refusal("Unable to allocate memory for the records of " + shown(name));
  }
  if (end == LinesEnd::ReadError) throw file.failure(name, cannotRead);
  if (tooMany) throw Refusal("More than 2147483647 records in " + shown(name));
  read.count = static_cast<int32_t>(count);
  read.changes.records = read.count;
  return read;
}

}  // namespace tessel
