// The fast observation-line scanner against stream extraction, on arbitrary
// bytes: the same verdict, and for a record the same index and the same bits.
#include "observations.hpp"

#include "fuzzinput.hpp"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // The reader scans line after line: whatever an earlier line left behind
  // must not show through.
  int32_t earlierIndex;
  double earlierValue;
  scanObservationLine("1 0.25", &earlierIndex, &earlierValue);
  // Outputs start different, so a value left over is seen.
  int32_t fastIndex = -7, plainIndex = 7;
  double fastValue = -7.5, plainValue = 7.5;
  const bool fast = scanObservationLine(line, &fastIndex, &fastValue);
  const bool plain = parseObservationLine(line, &plainIndex, &plainValue);
  FUZZ_REQUIRE(fast == plain);
  if (!plain) return 0;
  FUZZ_REQUIRE(fastIndex == plainIndex);
  FUZZ_REQUIRE(sameBits(fastValue, plainValue));
  return 0;
}
