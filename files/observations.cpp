// Observation file reader.
#include "observations.hpp"

#include "console.hpp"
#include "domain.hpp"
#include "inputfile.hpp"
#include "linechunks.hpp"
#include "lines.hpp"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <sys/mman.h>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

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
Refusal refusalOf(const RecordRefusal& record, int32_t count, const ValueRule& rule, const std::string& name,
                  int32_t bins) {
  const std::string bin = formatNumber(int64_t{record.bin});
  switch (record.kind) {
    case RecordRefusal::Kind::OutsideChromosome:
      return Refusal(bin + " **" + formatNumber(int64_t{count}))
          .inToolForm(Refusal::about(name, "bin " + bin + " lies outside its " + formatNumber(int64_t{bins}) + " bins"));
    case RecordRefusal::Kind::ValueOutOfRange:
      return Refusal("Value out of range at bin " + bin)
          .inToolForm(Refusal::about(name, "the value at bin " + bin + " does not fit 32 bits"));
    case RecordRefusal::Kind::RuleRefused:
      break;
  }
  const std::string line = rule.refusal(record.value, record.bin);
  std::string what = line;
  if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  return Refusal(line).inToolForm(Refusal::about(name, what));
}

}  // namespace

BinValueArray Observations::accepted() && {
  if (noRoom) throw *noRoom;
  if (refusedRecord) throw refusalOf(*refusedRecord, count, rule, name, bins);
  return std::move(binValues);
}

namespace {

// What the shared rules make of one record: the value stored for it, or why it
// is refused.
inline std::optional<RecordRefusal> judgeRecord(int32_t bin, double value, int32_t chromosomeSize,
                                                const ValueRule& rule, int32_t* stored) {
  if (!isBinOf(bin, chromosomeSize)) return RecordRefusal{RecordRefusal::Kind::OutsideChromosome, bin, 0};
  if (!fitsBinValue(value)) return RecordRefusal{RecordRefusal::Kind::ValueOutOfRange, bin, 0};
  *stored = static_cast<int32_t>(value);
  if (rule.accepts != nullptr && !rule.accepts(*stored)) return RecordRefusal{RecordRefusal::Kind::RuleRefused, bin, *stored};
  return std::nullopt;
}

// What one chunk of lines gives: its records up to the first refused one, as
// bin and stored value, the number of all its records, and that refused record.
struct ChunkRecords {
  struct Stored {
    int32_t bin;
    int32_t value;
  };
  std::vector<Stored> accepted;
  int32_t fractional = 0;  // of the accepted records, those whose value had a fraction
  int32_t negative = 0;    // and those below 0
  int64_t count = 0;
  std::optional<RecordRefusal> refused;
};

void scanChunk(std::string_view text, int32_t chromosomeSize, const ValueRule& rule, ChunkRecords& records) {
  records.accepted.clear();
  records.fractional = records.negative = 0;
  records.count = 0;
  records.refused.reset();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = lf == nullptr ? end : lf;
    int32_t bin;
    double value;
    if (scanObservationLine(std::string_view(p, static_cast<size_t>(lineEnd - p)), &bin, &value)) {
      ++records.count;
      int32_t stored = 0;
      if (!records.refused) {
        records.refused = judgeRecord(bin, value, chromosomeSize, rule, &stored);
        if (!records.refused) {
          records.accepted.push_back({bin, stored});
          records.fractional += stored != value;
          records.negative += stored < 0;
        }
      }
    }
    p = lineEnd + 1;
  }
}

// Faults in the pages of the bin values that a chunk's records will be applied
// to, on the thread that scanned it: the kernel zeroes each page when it is
// first written, which would otherwise fall to the applying thread alone.
// Only for the bins between the chunk's first and last record, where they lie
// close (as in a file sorted by bin); the contents stay as they are.
void faultInBinsOf(const ChunkRecords& records, int32_t* bins) {
  if (records.accepted.empty()) return;
  constexpr size_t PageBytes = 4096;
  constexpr int64_t MostBins = int64_t(1) << 22;  // 16 MiB of bin values
  const int64_t first = records.accepted.front().bin, last = records.accepted.back().bin;
  if (last < first || last - first > MostBins) return;
  const auto from = reinterpret_cast<uintptr_t>(bins + first) / PageBytes * PageBytes;
  const auto to = reinterpret_cast<uintptr_t>(bins + last + 1);
  // Advice only: a kernel without it leaves the pages to fault where they are written.
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

Observations readData(const std::string& name, int32_t chromosomeSize, ValueRule rule, ReaderThreads work) {
  Observations read;
  read.rule = rule;
  read.name = name;
  read.bins = chromosomeSize;
  // Without room for the bin values the file is still read to the end, so its
  // record count is printed before the refusal, as when the values come last.
  try {
    read.binValues = BinValueArray(chromosomeSize);
  } catch (const Refusal& refusal) {
    read.noRoom = refusal;
  }

  const std::string cannotRead = "Error opening input file" + shown(name);
  InputFile file;
  if (!file.open(name, work.threads)) throw file.cannotOpen(name, cannotRead);

  int32_t* const bins = read.binValues.data();
  const bool applying = bins != nullptr;
  int64_t count = 0;
  bool tooMany = false;
  LinesEnd end;
  try {
    const auto readChunk = [&file](char* buffer, size_t size) { return file.read(buffer, size); };
    // A file of a chunk or two is read faster in one pass than the threads start.
    if (work.threads > 1 && !file.smallerThan(2 * work.chunkBytes)) {
      // Chunks scanned side by side, applied in file order: a later record
      // for a bin still wins, and the first refused record stays the first.
      end = forEachChunkOf<ChunkRecords>(
          readChunk, work.threads, work.chunkBytes,
          [&](std::string_view text, ChunkRecords& records) {
            scanChunk(text, chromosomeSize, rule, records);
            if (applying) faultInBinsOf(records, bins);
          },
          [&](const ChunkRecords& records) {
            if (count + records.count > std::numeric_limits<int32_t>::max()) {
              tooMany = true;
              return false;
            }
            count += records.count;
            if (read.refusedRecord) return true;
            if (applying) {
              for (const ChunkRecords::Stored& record : records.accepted) bins[record.bin] = record.value;
              read.changes.fractional += records.fractional;
              read.changes.negative += records.negative;
            }
            read.refusedRecord = records.refused;
            return true;
          });
    } else {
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
        int32_t stored = 0;
        read.refusedRecord = judgeRecord(bin, value, chromosomeSize, rule, &stored);
        if (!read.refusedRecord && applying) {
          bins[bin] = stored;
          read.changes.fractional += stored != value;
          read.changes.negative += stored < 0;
        }
        return true;
      });
    }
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
