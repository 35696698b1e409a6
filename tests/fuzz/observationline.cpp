// An observation line, on arbitrary bytes: the bin index and value that stream
// extraction reads, and never a value that is not a finite number.
#include "observations.hpp"

#include "fuzzinput.hpp"

#include <sstream>

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  int32_t index = 0;
  double value = 0;
  const bool record = parseObservationLine(line, &index, &value);

  std::istringstream in{std::string(line)};
  int32_t expectedIndex;
  double expectedValue;
  const bool read = static_cast<bool>(in >> expectedIndex >> expectedValue);
  FUZZ_REQUIRE(record == read);
  if (!record) return 0;
  FUZZ_REQUIRE(std::isfinite(value));
  FUZZ_REQUIRE(index == expectedIndex);
  FUZZ_REQUIRE(sameBits(value, expectedValue));
  return 0;
}
