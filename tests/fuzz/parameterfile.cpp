// The parameter reader on arbitrary file contents: for six and for seven
// parameters, the values that getline and stream extraction give line by line,
// a line without a number repeating the value before.
#include "inputfile.hpp"
#include "parameters.hpp"
#include "refusal.hpp"

#include "fuzzinput.hpp"

#include <sstream>

using namespace tessel;

namespace {

// The values of the first k lines; nothing when the first line holds no number
// (the reader then ends the process, which a fuzz target cannot survive).
std::optional<ParameterList> expectedValues(const std::string& content, int k) {
  std::istringstream file(content);
  ParameterList values;
  std::string line;
  while (static_cast<int>(values.size()) < k && std::getline(file, line)) {
    std::istringstream in(line);
    double value;
    if (in >> value)
      values.push_back(value);
    else if (values.empty())
      return std::nullopt;
    else
      values.push_back(values.back());
  }
  if (values.empty()) return std::nullopt;
  while (static_cast<int>(values.size()) < k) values.push_back(values.back());
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file that begins like gzip is decompressed on the way, which the plain
  // reading here does not do, and another compressor's file is refused.
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) return -1;
  const std::string name = writeScratchFile("params", data, size);
  try {
    InputFile probe;
    probe.open(name);
  } catch (const Refusal&) {
    return -1;
  }
  // A byte-order mark at the start of the file is not part of its text.
  const size_t marked = size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
  const std::string content(reinterpret_cast<const char*>(data) + marked, size - marked);
  for (int k : {6, 7}) {
    const std::optional<ParameterList> expected = expectedValues(content, k);
    try {
      const ParameterList values = readParameters(name, k);
      FUZZ_REQUIRE(expected.has_value());
      FUZZ_REQUIRE(values.size() == expected->size());
      for (size_t i = 0; i < values.size(); ++i) FUZZ_REQUIRE(sameBits(values[i], (*expected)[i]));
    } catch (const Refusal& refusal) {
      FUZZ_REQUIRE(!expected && refusal.what() == "No number on line 1 of parameter file " + name + "\n");
    }
  }
  return 0;
}
