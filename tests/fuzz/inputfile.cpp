// Input files on arbitrary contents, plain or gzip: a plain file reads back
// byte for byte; a compressed one gives the same text, or the same refusal,
// whatever the sizes of the reads.
#include "input.hpp"

#include "fuzzinput.hpp"

#include <vector>

using namespace tessel;

namespace {

struct Reading {
  std::string text;
  bool failed = false;
  bool corrupt = false;
  bool compressed = false;
};

Reading readAll(const std::string& name, size_t chunkSize) {
  Reading reading;
  InputFile file;
  FUZZ_REQUIRE(file.open(name));
  reading.compressed = file.compressed();
  std::vector<char> chunk(chunkSize);
  for (;;) {
    const ssize_t got = file.read(chunk.data(), chunk.size());
    FUZZ_REQUIRE(got >= -1 && got <= static_cast<ssize_t>(chunkSize));
    if (got <= 0) {
      reading.failed = got < 0;
      break;
    }
    reading.text.append(chunk.data(), static_cast<size_t>(got));
  }
  reading.corrupt = file.corrupt();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  // The first byte picks the size of the small reads and whether the rest is
  // marked as gzip, so that most inputs reach the decompression.
  const size_t smallReads = 1 + data[0] % 61;
  std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) content = "\x1f\x8b" + content;
  const std::string name =
      writeScratchFile("input", reinterpret_cast<const uint8_t*>(content.data()), content.size());

  const Reading whole = readAll(name, size_t(1) << 20);
  const Reading pieces = readAll(name, smallReads);
  FUZZ_REQUIRE(whole.compressed == (content.size() >= 2 && content.compare(0, 2, "\x1f\x8b") == 0));
  FUZZ_REQUIRE(pieces.compressed == whole.compressed);
  FUZZ_REQUIRE(whole.failed == whole.corrupt);
  FUZZ_REQUIRE(pieces.failed == whole.failed && pieces.corrupt == whole.corrupt);
  if (!whole.failed) FUZZ_REQUIRE(pieces.text == whole.text);
  if (!whole.compressed) FUZZ_REQUIRE(!whole.failed && whole.text == content);
  return 0;
}
