// The BGZF block chain and the threaded reader.
#include "bgzf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <htslib/bgzf.h>
#include <htslib/hts_log.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// A BGZF block header: gzip magic, deflate, the extra-field flag, 6 bytes of
// extra field holding the subfield BC of 2 bytes, the block size minus 1.
constexpr size_t BlockHeaderSize = 18;

bool isBlockHeader(const unsigned char* h) {
  return h[0] == 0x1f && h[1] == 0x8b && h[2] == 8 && h[3] == 4 && h[10] == 6 && h[11] == 0 && h[12] == 'B' &&
         h[13] == 'C' && h[14] == 2 && h[15] == 0;
}

bool readAt(int fd, unsigned char* bytes, size_t size, off_t at) {
  for (size_t have = 0; have < size;) {
    const ssize_t got = ::pread(fd, bytes + have, size - have, at + static_cast<off_t>(have));
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

bool isBgzfFile(int fd, std::vector<uint32_t>& textSizes) {
  textSizes.clear();
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return false;
  const off_t size = status.st_size;
  off_t at = 0;
  while (at < size) {
    unsigned char header[BlockHeaderSize];
    if (size - at < static_cast<off_t>(BlockHeaderSize) || !readAt(fd, header, BlockHeaderSize, at) ||
        !isBlockHeader(header))
      return false;
    const off_t blockSize = (header[16] | header[17] << 8) + 1;
    // The header, the deflate data, then the CRC and the text size.
    if (blockSize < static_cast<off_t>(BlockHeaderSize) + 8 || size - at < blockSize) return false;
    unsigned char trailer[4];
    if (!readAt(fd, trailer, 4, at + blockSize - 4)) return false;
    textSizes.push_back(trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24);
    at += blockSize;
  }
  // htslib takes an empty block for the end of the file: a file with one before
  // its last block (bgzip files joined by cat) is left to the gzip reader.
  for (size_t k = 0; k + 1 < textSizes.size(); ++k)
    if (textSizes[k] == 0) return false;
  return at == size;
}

BgzfReader::~BgzfReader() {
  if (file_ != nullptr) (void)bgzf_close(file_);
}

bool BgzfReader::open(int fd, int threads, std::vector<uint32_t> textSizes) {
  textSizes_ = std::move(textSizes);
  // htslib reports damaged data on standard error; the run reports it once,
  // in its own words.
  hts_set_log_level(HTS_LOG_OFF);
  const int own = ::dup(fd);
  if (own < 0) return false;
  if (::lseek(own, 0, SEEK_SET) != 0) {
    ::close(own);
    return false;
  }
  file_ = bgzf_dopen(own, "r");
  if (file_ == nullptr) {
    ::close(own);
    return false;
  }
  // Enough blocks in flight for every thread, as htslib advises.
  if (threads > 1 && bgzf_mt(file_, threads, 256) != 0) {
    (void)bgzf_close(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

ssize_t BgzfReader::read(char* buffer, size_t size) {
  for (;;) {
    const int available = file_->block_length - file_->block_offset;
    if (available > 0) {
      const size_t n = std::min(size, static_cast<size_t>(available));
      std::memcpy(buffer, static_cast<const char*>(file_->uncompressed_block) + file_->block_offset, n);
      file_->block_offset += static_cast<int>(n);
      return static_cast<ssize_t>(n);
    }
    if (blocksRead_ == textSizes_.size()) return 0;
    // Block by block, so that each gives the size its trailer names, as gzip
    // readers require.
    if (bgzf_read_block(file_) != 0 || file_->block_length < 0 ||
        static_cast<uint32_t>(file_->block_length) != textSizes_[blocksRead_])
      return -1;
    ++blocksRead_;
  }
}

}  // namespace tessel
