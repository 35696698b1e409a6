// Observation file reader.
#include "observations.hpp"

#include "console.hpp"
#include "lines.hpp"

#include <limits>
#include <new>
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

const std::string* readingFile = nullptr;

[[noreturn]] void recordsTooLarge() {
  fail("Unable to allocate memory for the records of " + *readingFile, ExitRefused);
}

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
  int fd = openForReading(name);
  if (fd < 0) fail(cannotRead, ExitRefused);

  readingFile = &name;
  std::new_handler previous = std::set_new_handler(recordsTooLarge);
  bool tooMany = false;
  LinesEnd end = forEachLine(fd, [&](std::string_view line) {
    int32_t index;
    double value;
    if (!parseObservationLine(line, &index, &value)) return true;
    if (binIndices.size() == static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      tooMany = true;
      return false;
    }
    append(binIndices, index);
    append(values, value);
    return true;
  });
  std::set_new_handler(previous);
  if (end == LinesEnd::ReadError) fail(cannotRead, ExitRefused);
  if (tooMany) fail("More than 2147483647 records in " + name, ExitRefused);
  ::close(fd);

  *count = static_cast<int32_t>(binIndices.size());
  say("There are " + formatNumber(int64_t{*count}) + " nonzero counts.");
}
