// Input files read in chunks: plain text as it stands, and a file that starts
// with the gzip magic bytes decompressed on the way (every member of a
// multi-member file, as bgzip writes them).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessel {

class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file and looks at its first bytes; false when it cannot be
  // opened or those bytes cannot be read.
  bool open(const std::string& name);

  // Reads up to size bytes of the text: 0 at its end, -1 on a read error or
  // damaged compressed data (then corrupt() is true).
  ssize_t read(char* buffer, size_t size);

  bool compressed() const { return gzip_ != nullptr; }
  bool corrupt() const { return corrupt_; }

 private:
  struct Gzip;
  ssize_t readRaw(unsigned char* buffer, size_t size);
  ssize_t readGzip(char* buffer, size_t size);

  int fd_ = -1;
  std::vector<unsigned char> head_;  // bytes read ahead to tell the two kinds apart
  size_t headUsed_ = 0;
  std::unique_ptr<Gzip> gzip_;  // set for a compressed file
  bool corrupt_ = false;        // the compressed data is damaged or cut short
};

}  // namespace tessel
