// The leading number of a parameter line, on arbitrary bytes: what stream
// extraction of a double reads from the line, and never anything but a finite
// number.
#include "parameters.hpp"

#include "fuzzinput.hpp"

#include <sstream>

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<double> value = leadingNumber(line);

  std::istringstream in{std::string(line)};
  double expected;
  const bool read = static_cast<bool>(in >> expected);
  FUZZ_REQUIRE(value.has_value() == read);
  if (!value) return 0;
  FUZZ_REQUIRE(std::isfinite(*value));
  FUZZ_REQUIRE(sameBits(*value, expected));
  return 0;
}
