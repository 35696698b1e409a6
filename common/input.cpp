// Plain and gzip-compressed input through one read call.
#include "input.hpp"

#include "lines.hpp"

#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace tessel {

// Serves a file's bytes through one read call, inflating them on the way when they are gzip data.
// open reads up to two bytes into head_ to decide, and creates the zlib state only when they match
// the magic. Both read paths then draw raw bytes through readRaw, which replays head_ before going
// to the descriptor, so the bytes looked at are not lost and no seek is needed. open must have
// succeeded before the first read.
struct InputFile::Gzip {
  z_stream stream{};
  std::vector<unsigned char> compressed = std::vector<unsigned char>(size_t(1) << 18);
  bool sourceEnded = false;
  bool memberEnded = false;
  bool initialised = false;
  ~Gzip() {
    // inflateEnd may only run on a stream that inflateInit2 has set up.
    if (initialised) inflateEnd(&stream);
  }
};

namespace {

constexpr unsigned char GzipMagic[2] = {0x1f, 0x8b};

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
  return readSome(fd_, reinterpret_cast<char*>(buffer), size);
}

ssize_t InputFile::readGzip(char* buffer, size_t size) {
  Gzip& g = *gzip_;
  z_stream& z = g.stream;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  // Runs until there is some output, not until the buffer is full: a short count is fine, but 0
  // would tell the caller that the text has ended. A header or an empty member uses up input
  // without yielding a byte, so one inflate call may not be enough.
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
      if (inflateReset(&z) != Z_OK) break;             // another member follows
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
  // Text decoded ahead of the damage is handed out first; the next call gets no output and reports
  // the error.
  if (z.avail_out < size) return static_cast<ssize_t>(size - z.avail_out);
  corrupt_ = true;
  return -1;
}

bool InputFile::open(const std::string& name) {
  fd_ = openForReading(name);
  if (fd_ < 0) return false;
  // Read ahead until two bytes are known or the file ends.
  head_.resize(2);
  size_t have = 0;
  while (have < 2) {
    const ssize_t got = readSome(fd_, reinterpret_cast<char*>(head_.data() + have), 2 - have);
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  // A file of 0 or 1 bytes keeps just those and is read as plain text.
  head_.resize(have);
  if (have == 2 && std::memcmp(head_.data(), GzipMagic, 2) == 0) {
    gzip_ = std::make_unique<Gzip>();
    // 15 window bits plus 16: a gzip wrapper is required.
    if (inflateInit2(&gzip_->stream, 15 + 16) != Z_OK) return false;
    gzip_->initialised = true;
  }
  return true;
}

ssize_t InputFile::read(char* buffer, size_t size) {
  if (gzip_ != nullptr) return readGzip(buffer, size);
  return readRaw(reinterpret_cast<unsigned char*>(buffer), size);
}

}  // namespace tessel
