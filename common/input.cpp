// Plain and gzip-compressed input through one read call.
#include "input.hpp"

#include "lines.hpp"

#include <cstring>
#include <unistd.h>
#include <zlib.h>

struct GzipState {
  z_stream stream{};
  std::vector<unsigned char> compressed = std::vector<unsigned char>(size_t(1) << 18);
  bool sourceEnded = false;
  bool memberEnded = false;
};

namespace {

constexpr unsigned char GzipMagic[2] = {0x1f, 0x8b};

// The file's bytes: first those read ahead, then the rest.
ssize_t readRaw(InputFile& file, unsigned char* buffer, size_t size) {
  if (file.headUsed < file.head.size()) {
    const size_t n = std::min(size, file.head.size() - file.headUsed);
    std::memcpy(buffer, file.head.data() + file.headUsed, n);
    file.headUsed += n;
    return static_cast<ssize_t>(n);
  }
  return readSome(file.fd, reinterpret_cast<char*>(buffer), size);
}

ssize_t readGzip(InputFile& file, char* buffer, size_t size) {
  GzipState& g = *file.gzip;
  z_stream& z = g.stream;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out == size) {
    if (z.avail_in == 0 && !g.sourceEnded) {
      const ssize_t got = readRaw(file, g.compressed.data(), g.compressed.size());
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
  if (z.avail_out < size) return static_cast<ssize_t>(size - z.avail_out);
  file.corrupt = true;
  return -1;
}

}  // namespace

bool openInput(const std::string& name, InputFile* file) {
  file->fd = openForReading(name);
  if (file->fd < 0) return false;
  // Read ahead until two bytes are known or the file ends.
  file->head.resize(2);
  size_t have = 0;
  while (have < 2) {
    const ssize_t got = readSome(file->fd, reinterpret_cast<char*>(file->head.data() + have), 2 - have);
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  file->head.resize(have);
  if (have == 2 && std::memcmp(file->head.data(), GzipMagic, 2) == 0) {
    file->gzip = new GzipState;
    // 15 window bits plus 16: a gzip wrapper is required.
    if (inflateInit2(&file->gzip->stream, 15 + 16) != Z_OK) return false;
  }
  return true;
}

ssize_t readInput(InputFile& file, char* buffer, size_t size) {
  if (file.gzip != nullptr) return readGzip(file, buffer, size);
  return readRaw(file, reinterpret_cast<unsigned char*>(buffer), size);
}

void closeInput(InputFile& file) {
  if (file.gzip != nullptr) {
    inflateEnd(&file.gzip->stream);
    delete file.gzip;
    file.gzip = nullptr;
  }
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}
