// Plain and gzip-compressed input through one read call.
#include "inputfile.hpp"

#include "console.hpp"
#include "descriptors.hpp"
#include "refusal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace tessel {

struct InputFile::Gzip {
  z_stream stream{};
  std::vector<unsigned char> compressed = std::vector<unsigned char>(size_t(1) << 18);
  bool sourceEnded = false;
  bool memberEnded = false;
  bool padding = false;  // only zero bytes may follow
  bool initialised = false;
  ~Gzip() {
    if (initialised) inflateEnd(&stream);
  }
};

namespace {

constexpr unsigned char GzipMagic[2] = {0x1f, 0x8b};
constexpr char ByteOrderMark[3] = {'\xef', '\xbb', '\xbf'};

// Bytes enough to recognise every magic number below.
constexpr size_t HeadSize = 6;

// The compressors whose files are refused, by the magic number they start with.
const char* foreignCompression(const std::vector<unsigned char>& head) {
  const auto startsWith = [&head](std::initializer_list<unsigned char> magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
  };
  if (startsWith({0xfd, '7', 'z', 'X', 'Z', 0x00})) return "xz";
  if (startsWith({'B', 'Z', 'h'}) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') return "bzip2";
  // A frame, or a skippable frame as pzstd writes first.
  if (startsWith({0x28, 0xb5, 0x2f, 0xfd})) return "zstd";
  if (head.size() >= 4 && (head[0] & 0xf0) == 0x50 && head[1] == 0x2a && head[2] == 0x4d && head[3] == 0x18)
    return "zstd";
  // A frame, or the legacy format of lz4 -l.
  if (startsWith({0x04, 0x22, 0x4d, 0x18}) || startsWith({0x02, 0x21, 0x4c, 0x18})) return "lz4";
  return nullptr;
}

}  // namespace

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The file's bytes: first those read ahead, then the rest.
ssize_t InputFile::readRaw(unsigned char* buffer, size_t size) {
  if (headUsed_ < head_.size()) {
    const size_t n = std::min(size, head_.size() - headUsed_);
    std::memcpy(buffer, head_.data() + headUsed_, n);
    headUsed_ += n;
    return static_cast<ssize_t>(n);
  }
  const ssize_t got = readSome(fd_, reinterpret_cast<char*>(buffer), size);
  if (got < 0) error_ = errno;
  return got;
}

ssize_t InputFile::readGzip(char* buffer, size_t size) {
  Gzip& g = *gzip_;
  z_stream& z = g.stream;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out == size) {
    if (z.avail_in == 0 && !g.sourceEnded) {
      const ssize_t got = readRaw(g.compressed.data(), g.compressed.size());
      if (got < 0) return -1;
      if (got == 0) g.sourceEnded = true;
      z.next_in = g.compressed.data();
      z.avail_in = static_cast<uInt>(got);
    }
    if (g.memberEnded) {
      if (z.avail_in == 0 && g.sourceEnded) return 0;  // the end, after a whole member
      if (g.padding || z.next_in[0] == 0) {
        // Zero bytes after a member end the file if nothing else follows them.
        g.padding = true;
        while (z.avail_in > 0 && *z.next_in == 0) {
          ++z.next_in;
          --z.avail_in;
        }
        if (z.avail_in > 0) break;  // other bytes after the zeros: trailing garbage
        continue;
      }
      if (inflateReset(&z) != Z_OK) break;  // another member follows
      g.memberEnded = false;
    }
    if (z.avail_in == 0 && g.sourceEnded) break;  // cut short inside a member
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      g.memberEnded = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      break;
    }
  }
  if (z.avail_out < size) return static_cast<ssize_t>(size - z.avail_out);
  corrupt_ = true;
  return -1;
}

bool InputFile::open(const std::string& name, int threads) {
  fd_ = openForReading(name);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  // Read ahead until the magic numbers can be told apart or the file ends.
  head_.resize(HeadSize);
  size_t have = 0;
  while (have < HeadSize) {
    const ssize_t got = readSome(fd_, reinterpret_cast<char*>(head_.data() + have), HeadSize - have);
    if (got < 0) {
      error_ = errno;
      return false;
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  head_.resize(have);
  if (const char* kind = foreignCompression(head_))
    throw Refusal("Unsupported compression (" + std::string(kind) + ") in " + shown(name))
        .inToolForm(Refusal::about(name, "unsupported compression (" + std::string(kind) + ")"));
  if (have >= 2 && std::memcmp(head_.data(), GzipMagic, 2) == 0) {
    std::vector<uint32_t> blockTextSizes;
    if (threads > 1 && isBgzfFile(fd_, blockTextSizes)) {
      bgzf_ = std::make_unique<BgzfReader>();
      if (bgzf_->open(fd_, threads, std::move(blockTextSizes))) return true;
      bgzf_.reset();
      if (::lseek(fd_, static_cast<off_t>(have), SEEK_SET) != static_cast<off_t>(have)) return false;
    }
    gzip_ = std::make_unique<Gzip>();
    // 15 window bits plus 16: a gzip wrapper is required.
    if (inflateInit2(&gzip_->stream, 15 + 16) != Z_OK) return false;
    gzip_->initialised = true;
  }
  return true;
}

bool InputFile::smallerThan(uint64_t bytes) const {
  struct stat status;
  return ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) < bytes;
}

Refusal InputFile::cannotOpen(const std::string& name, const std::string& programsLine) const {
  return Refusal(programsLine)
      .inToolForm(Refusal::about(name, "cannot be read (" + std::string(std::strerror(error_ != 0 ? error_ : EIO)) + ")"));
}

Refusal InputFile::failure(const std::string& name, const std::string& programsLine) const {
  if (!corrupt_) return cannotOpen(name, programsLine);
  return Refusal("Corrupt or truncated gzip file " + shown(name))
      .inToolForm(Refusal::about(name, "corrupt or truncated gzip file"));
}

ssize_t InputFile::readText(char* buffer, size_t size) {
  if (bgzf_ != nullptr) {
    const ssize_t got = bgzf_->read(buffer, size);
    if (got < 0) corrupt_ = true;
    return got;
  }
  if (gzip_ != nullptr) return readGzip(buffer, size);
  return readRaw(reinterpret_cast<unsigned char*>(buffer), size);
}

ssize_t InputFile::read(char* buffer, size_t size) {
  if (!textStarted_) {
    // Editors on some systems start a UTF-8 file with a byte-order mark, which
    // would make the first line unreadable.
    textStarted_ = true;
    textHead_.resize(sizeof ByteOrderMark);
    size_t have = 0;
    while (have < textHead_.size()) {
      const ssize_t got = readText(textHead_.data() + have, textHead_.size() - have);
      if (got < 0) return -1;
      if (got == 0) break;
      have += static_cast<size_t>(got);
    }
    textHead_.resize(have);
    if (std::string_view(textHead_.data(), have) == std::string_view(ByteOrderMark, sizeof ByteOrderMark))
      textHead_.clear();
  }
  if (textHeadUsed_ < textHead_.size()) {
    const size_t n = std::min(size, textHead_.size() - textHeadUsed_);
    std::memcpy(buffer, textHead_.data() + textHeadUsed_, n);
    textHeadUsed_ += n;
    return static_cast<ssize_t>(n);
  }
  return readText(buffer, size);
}

}  // namespace tessel
