// Parameter file reader.
#include "parameters.hpp"

#include "console.hpp"
#include "lines.hpp"
#include "memory.hpp"

#include <sstream>

// Reads up to k numbers from a text file, one per line, taking the number a line starts with and
// ignoring what follows it. A later line without a number repeats the value before it, and so does
// a file that ends early, so the first line must hold a number.
std::optional<double> leadingNumber(std::string_view line) {
  std::istringstream in{std::string(line)};
  double value;
  if (in >> value) return value;
  return std::nullopt;
}

ParameterList readParameters(const std::string& name, int k) {
  const std::string cannotRead = "Error opening input parameter file" + name;
  int fd = openForReading(name);
  if (fd < 0) fail(cannotRead, ExitRefused);

  onAllocationFailure("Unable to allocate memory for the lines of parameter file " + name);
  ParameterList values;
  values.reserve(static_cast<size_t>(k));
  bool firstLineMissing = false;
  LinesEnd end = forEachLine(fd, [&](std::string_view line) {
    std::optional<double> value = leadingNumber(line);
    if (value) {
      values.push_back(*value);
    } else if (values.empty()) {
      firstLineMissing = true;
      return false;
    } else {
      values.push_back(values.back());
    }
    return static_cast<int>(values.size()) < k;
  }, 4096);
  if (end == LinesEnd::ReadError) fail(cannotRead, ExitRefused);
  // A file without lines leaves values empty with firstLineMissing still false, hence both tests.
  if (firstLineMissing || values.empty()) fail("No number on line 1 of parameter file " + name, ExitRefused);
  while (static_cast<int>(values.size()) < k) values.push_back(values.back());
  // The file stays open to the end of the process; nothing more is read from it.
  return values;
}
