// The observation reader on arbitrary file contents: the records that getline
// and stream extraction give, applied in file order to the bins of a short
// chromosome (or the first of them refused), their count, and the lines of
// getline whatever the size of the chunks read.
#include "countmodel.hpp"
#include "inputfile.hpp"
#include "lines.hpp"
#include "observations.hpp"

#include "fuzzinput.hpp"
#include "reference.hpp"

#include <sstream>

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file that begins like gzip is decompressed on the way, which the plain
  // reading here does not do, and another compressor's file is refused.
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) return -1;
  const std::string name = writeScratchFile("obs", data, size);
  try {
    InputFile probe;
    probe.open(name);
  } catch (const Refusal&) {
    return -1;
  }

  // A byte-order mark at the start of the file is not part of its text.
  const size_t marked = size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
  std::vector<int32_t> bins;
  std::vector<double> values;
  reference::readRecords(writeScratchFile("text", data + marked, size - marked), bins, values);
  // Counts (negative ones refused) on even sizes, differences on odd ones.
  const bool counts = size % 2 == 0;
  const int32_t L = 1 + (size > 0 ? data[0] % 64 : 0);
  const ValueRule rule = counts ? CountRule : ValueRule{};
  const reference::Applied expected = reference::applyRecords(bins, values, L, rule);

  Observations read = readData(name, L, rule);
  FUZZ_REQUIRE(read.count == static_cast<int32_t>(bins.size()));
  try {
    const BinValueArray applied = std::move(read).accepted();
    FUZZ_REQUIRE(expected.refusal.empty());
    for (int32_t i = 0; i < L; ++i) FUZZ_REQUIRE(applied[i] == expected.binValues[static_cast<size_t>(i)]);
  } catch (const Refusal& refusal) {
    FUZZ_REQUIRE(refusal.what() == expected.refusal + "\n");
  }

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
