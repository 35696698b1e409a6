// The observation file: one record per line, a bin index and a value. Each
// record is applied to the bin values as it is read, so memory follows the
// chromosome, not the file.
#pragma once

#include "binarray.hpp"
#include "domain.hpp"
#include "refusal.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// Reads a bin index and then a value from one line with the stream rules;
// false when the line is not a record.
bool parseObservationLine(std::string_view line, int32_t* binIndex, double* value);

// The same result as parseObservationLine, fast for the common line shapes
// (digits, blanks or tabs, a plain decimal number) and through
// parseObservationLine for every other line.
bool scanObservationLine(std::string_view line, int32_t* binIndex, double* value);

// The first record refused, in file order: a bin outside the chromosome, a
// value that cannot be stored, or a value the program's rule refuses.
struct RecordRefusal {
  enum class Kind { OutsideChromosome, ValueOutOfRange, RuleRefused } kind;
  int32_t bin;
  int32_t value;  // for RuleRefused
};

// How many of the records applied to the bins had their value changed on the
// way, for the notes after reading.
struct ValueChanges {
  int32_t records = 0;     // N, every record of the file
  int32_t fractional = 0;  // a fraction truncated toward zero
  int32_t negative = 0;    // a value below 0 (a difference tesselminus weighs as 0)
};

// The observation file once read: its record count N and the bin values, or
// what keeps the run from using them.
struct Observations {
  int32_t count = 0;  // N, every record of the file
  ValueChanges changes;
  BinValueArray binValues;
  std::optional<RecordRefusal> refusedRecord;
  std::optional<Refusal> noRoom;  // the bin values could not be allocated
  ValueRule rule;
  std::string name;  // of the file, and
  int32_t bins = 0;  // the chromosome's, for the tools' form of a refusal

  // The bin values; throws the refusal of the run instead, the bin values'
  // allocation before the first refused record.
  BinValueArray accepted() &&;
};

// How the reader spreads its work: with more than one thread the file is
// scanned in chunks of about chunkBytes on threads - 1 threads.
struct ReaderThreads {
  int threads = 1;
  size_t chunkBytes = size_t(512) << 10;
};

// Reads every record, in file order, into bin values of chromosomeSize bins:
// the value truncated toward zero, a later record for a bin winning. Throws
// the Refusal of a file that cannot be read, is damaged, or holds more than
// 2147483647 records; a refused record comes back in the result.
Observations readData(const std::string& name, int32_t chromosomeSize, ValueRule rule = {}, ReaderThreads work = {});

}  // namespace tessel
