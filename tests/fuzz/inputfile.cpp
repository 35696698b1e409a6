// Input files on arbitrary contents, plain or gzip: a plain file reads back
// byte for byte but for a byte-order mark at its start; a compressed one gives
// the same text, or the same refusal, whatever the sizes of the reads, and the
// same again when zero bytes pad it; a file of another compressor is refused
// when it is opened.
#include "inputfile.hpp"
#include "refusal.hpp"

#include "fuzzinput.hpp"

#include <vector>

using namespace tessel;

namespace {

struct Reading {
  std::string text;
  bool refused = false;  // another compressor's file
  bool failed = false;
  bool corrupt = false;
  bool compressed = false;
};

Reading readAll(const std::string& name, size_t chunkSize) {
  Reading reading;
  InputFile file;
  try {
    FUZZ_REQUIRE(file.open(name));
  } catch (const Refusal& refusal) {
    FUZZ_REQUIRE(std::string(refusal.what()).starts_with("Unsupported compression ("));
    reading.refused = true;
    return reading;
  }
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

std::string scratch(const std::string& name, const std::string& content) {
  return writeScratchFile(name, reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  // The first byte picks the size of the small reads and whether the rest is
  // marked as gzip, so that most inputs reach the decompression.
  const size_t smallReads = 1 + data[0] % 61;
  std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) content = "\x1f\x8b" + content;
  const std::string name = scratch("input", content);

  const Reading whole = readAll(name, size_t(1) << 20);
  const Reading pieces = readAll(name, smallReads);
  const bool gzip = content.size() >= 2 && content.compare(0, 2, "\x1f\x8b") == 0;
  FUZZ_REQUIRE(!(gzip && whole.refused));
  FUZZ_REQUIRE(pieces.refused == whole.refused);
  if (whole.refused) return 0;
  FUZZ_REQUIRE(whole.compressed == gzip);
  FUZZ_REQUIRE(pieces.compressed == whole.compressed);
  FUZZ_REQUIRE(whole.failed == whole.corrupt);
  FUZZ_REQUIRE(pieces.failed == whole.failed && pieces.corrupt == whole.corrupt);
  if (!whole.failed) FUZZ_REQUIRE(pieces.text == whole.text);
  if (!whole.compressed) {
    const bool marked = content.starts_with("\xef\xbb\xbf");
    FUZZ_REQUIRE(!whole.failed && whole.text == content.substr(marked ? 3 : 0));
    return 0;
  }
  // Zero bytes after a whole file change nothing; anything after them is
  // garbage. (Zeros after a file cut short may complete it.)
  if (whole.failed) return 0;
  const Reading padded = readAll(scratch("padded", content + std::string(1 + data[0] % 7, '\0')), smallReads);
  FUZZ_REQUIRE(!padded.failed && padded.text == whole.text);
  FUZZ_REQUIRE(readAll(scratch("garbage", content + std::string(1, '\0') + "x"), smallReads).corrupt);
  return 0;
}
