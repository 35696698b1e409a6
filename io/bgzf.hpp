// Files that bgzip writes, decompressed on several threads by htslib's BGZF
// reader. Only a file that is BGZF blocks from its first byte to its last is
// read this way, so that every other gzip file (other members, zero padding,
// trailing bytes, a pipe) keeps the rules of the gzip reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

typedef struct BGZF BGZF;

namespace tessel {

// Whether the regular file open at fd is a chain of BGZF blocks (gzip members
// with the BC extra field giving each block's size) ending exactly at the end
// of the file, with no empty block before the last; if so, textSizes gets the size each block gives (its ISIZE
// field). Reads only the block headers and trailers, at their offsets.
bool isBgzfFile(int fd, std::vector<uint32_t>& textSizes);

class BgzfReader {
 public:
  BgzfReader() = default;
  ~BgzfReader();
  BgzfReader(const BgzfReader&) = delete;
  BgzfReader& operator=(const BgzfReader&) = delete;

  // Reads the file at fd from its first byte on threads threads, the blocks
  // of the given text sizes; false when htslib cannot take it. The descriptor
  // stays the caller's.
  bool open(int fd, int threads, std::vector<uint32_t> textSizes);
  bool isOpen() const { return file_ != nullptr; }

  // Up to size bytes of the text: 0 at its end, -1 for damaged data (a block
  // that does not inflate, fails its CRC or gives another size than its own).
  ssize_t read(char* buffer, size_t size);

 private:
  BGZF* file_ = nullptr;
  std::vector<uint32_t> textSizes_;
  size_t blocksRead_ = 0;
};

}  // namespace tessel
