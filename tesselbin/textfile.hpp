// Text input files of tesselbin (BED, bedGraph, sizes files): plain, gzip or
// bgzip, read line by line through htslib; a damaged or cut-short compressed
// file is refused, never read as a shorter file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <htslib/hts.h>
#include <htslib/kstring.h>

namespace tessel {

// The form of a file name that htslib opens as a local file whatever it holds:
// "./" before a relative name, so that "http://x" or "-" is a path, not a URL
// or standard input.
std::string localPath(const std::string& name);

class TextFile {
 public:
  explicit TextFile(std::string name);  // refused when it cannot be opened
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next line without its line end (LF or CRLF); a byte-order mark at the
  // start of the file is skipped. False at the end of the file.
  bool next(std::string_view& line);
  int64_t lineNumber() const { return lineNumber_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  htsFile* file_ = nullptr;
  kstring_t buffer_ = KS_INITIALIZE;
  int64_t lineNumber_ = 0;
};

// The fields of a line separated by blanks or tabs.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}
  bool next(std::string_view& field);

 private:
  std::string_view rest_;
};

}  // namespace tessel
