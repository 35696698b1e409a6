// The parameter reader on arbitrary file contents: for six and for seven
// parameters, the values that getline and stream extraction give line by line,
// a line without a number repeating the value before.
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
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string name = writeScratchFile("params", data, size);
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
