// Line-by-line reading of text input through htslib.
#include "textfile.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <cerrno>
#include <cstring>

namespace tessel {

// Opens text through htslib, hands out its lines as views and splits a line into fields.
// TextFile::next() reuses one buffer, so a line and the fields cut from it hold only until its
// next call. Failures to open or read are thrown, so false from it means the end of the file.
std::string localPath(const std::string& name) { return name.starts_with("/") ? name : "./" + name; }

TextFile::TextFile(std::string name) : name_(std::move(name)) {
  // Cleared so that an error left by an earlier call is not reported as the reason.
  errno = 0;
  // An empty name would become "./", a folder, so it is not opened and is reported as ENOENT.
  file_ = name_.empty() ? nullptr : hts_open(localPath(name_).c_str(), "r");
  if (file_ == nullptr) {
    throw Refusal::about(name_, std::string("cannot be read (") + std::strerror(errno != 0 ? errno : ENOENT) + ")");
  }
}

TextFile::~TextFile() {
  if (file_ != nullptr) hts_close(file_);
  ks_free(&buffer_);
}

bool TextFile::next(std::string_view& line) {
  const int got = hts_getline(file_, '\n', &buffer_);
  if (got == -1) return false;
  if (got < -1) {
    if (hts_get_format(file_)->compression != no_compression) throw Refusal::about(name_, "corrupt or truncated gzip file");
    throw Refusal::about(name_, std::string("cannot be read (") + std::strerror(errno != 0 ? errno : EIO) + ")");
  }
  ++lineNumber_;
  line = std::string_view(buffer_.s, buffer_.l);
  // lineNumber_ has already been raised, so the first line is 1 here.
  if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

// Runs of separators count as one and blanks at the end give no field: "a  b " yields a, b, then
// false.
bool Fields::next(std::string_view& field) {
  const char* p = rest_.data();
  const char* end = p + rest_.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p == end) return false;
  const char* start = p;
  while (p < end && *p != ' ' && *p != '\t') ++p;
  field = std::string_view(start, static_cast<size_t>(p - start));
  rest_ = std::string_view(p, static_cast<size_t>(end - p));
  return true;
}

}  // namespace tessel
