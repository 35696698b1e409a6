// The observation reader on arbitrary file contents: the records that getline
// and stream extraction give, in file order, the record count line for them,
// and the lines of getline whatever the size of the chunks read.
#include "lines.hpp"
#include "observations.hpp"

#include "fuzzinput.hpp"
#include "reference.hpp"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file that begins like gzip is decompressed on the way, which the plain
  // reading here does not do.
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) return -1;
  static CapturedStdout printed;
  const std::string name = writeScratchFile("obs", data, size);

  ObservationList list;
  readData(name, list.binIndices, list.values, &list.count);
  std::vector<int32_t> bins;
  std::vector<double> values;
  reference::readRecords(name, bins, values);
  FUZZ_REQUIRE(list.binIndices == bins);
  FUZZ_REQUIRE(list.values.size() == values.size());
  for (size_t i = 0; i < values.size(); ++i) FUZZ_REQUIRE(sameBits(list.values[i], values[i]));
  FUZZ_REQUIRE(list.count == static_cast<int32_t>(bins.size()));
  FUZZ_REQUIRE(printed.take() == "There are " + std::to_string(list.count) + " nonzero counts.\n");

  std::vector<std::string> expectedLines;
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(file, line);) expectedLines.push_back(line);
  const size_t chunkSize = 1 + (size > 0 ? data[size - 1] % 16 : 0);
  std::vector<std::string> lines;
  const int fd = openForReading(name);
  FUZZ_REQUIRE(fd >= 0);
  const LinesEnd end = forEachLine(fd, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  }, chunkSize);
  ::close(fd);
  FUZZ_REQUIRE(end == LinesEnd::AtEnd);
  FUZZ_REQUIRE(lines == expectedLines);
  return 0;
}
