// Input files read in chunks: plain text as it stands, and a file that starts
// with the gzip magic bytes decompressed on the way (every member of a
// multi-member file, as bgzip writes them; zero bytes after the last member,
// as tape and some transfer tools pad a file, end it like gzip reads it). A
// UTF-8 byte-order mark at the start of the text is skipped.
#pragma once

#include "bgzf.hpp"
#include "refusal.hpp"

#include <cstddef>
#include <cstdint>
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
  // opened or those bytes cannot be read. Throws the Refusal "Unsupported
  // compression (<xz|bzip2|zstd|lz4>) in <name>" for a file of another
  // compressor, which would otherwise be read as text. With more than one
  // thread a file that bgzip wrote is decompressed on that many threads.
  bool open(const std::string& name, int threads = 1);

  // Reads up to size bytes of the text: 0 at its end, -1 on a read error or
  // damaged compressed data (then corrupt() is true).
  ssize_t read(char* buffer, size_t size);

  bool compressed() const { return gzip_ != nullptr || bgzf_ != nullptr; }
  // Whether the open file is a regular file of fewer than bytes bytes (on
  // disk: compressed as it is), so small that threads would not pay.
  bool smallerThan(uint64_t bytes) const;
  bool corrupt() const { return corrupt_; }

  // Why the named file could not be opened: programsLine for tessel and
  // tesselminus, "<name>: cannot be read (<reason>)" in the tools' form.
  Refusal cannotOpen(const std::string& name, const std::string& programsLine) const;
  // Why reading it failed: "Corrupt or truncated gzip file <name>" (in the
  // tools' form "<name>: corrupt or truncated gzip file") for damaged
  // compressed data, the refusal of cannotOpen for any other error.
  Refusal failure(const std::string& name, const std::string& programsLine) const;

 private:
  struct Gzip;
  ssize_t readRaw(unsigned char* buffer, size_t size);
  ssize_t readGzip(char* buffer, size_t size);
  ssize_t readText(char* buffer, size_t size);

  int fd_ = -1;
  std::vector<unsigned char> head_;  // bytes read ahead to tell the kinds of file apart
  size_t headUsed_ = 0;
  std::unique_ptr<Gzip> gzip_;         // set for a compressed file
  std::unique_ptr<BgzfReader> bgzf_;  // instead, for a file of BGZF blocks read on several threads
  bool corrupt_ = false;        // the compressed data is damaged or cut short
  int error_ = 0;               // errno of the failed open or read
  bool textStarted_ = false;    // the start of the text has been looked at for a byte-order mark
  std::vector<char> textHead_;  // text read ahead to look for it
  size_t textHeadUsed_ = 0;
};

}  // namespace tessel
