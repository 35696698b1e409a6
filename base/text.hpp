// Lines and fields of text held in memory: the one line splitter and the one
// field splitter of every reader.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace tessel {

// Takes the next line off the front of rest: the text up to its line feed,
// without it; false when no line feed is left (rest then holds the text of an
// unfinished last line, or nothing).
inline bool nextLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;  // memchr must not see the null data of an empty view
  const void* lf = std::memchr(rest.data(), '\n', rest.size());
  if (lf == nullptr) return false;
  const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - rest.data());
  line = rest.substr(0, length);
  rest.remove_prefix(length + 1);
  return true;
}

// A line without the carriage return of a CRLF line end.
inline std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The names of a comma-separated list of an option's value, empty ones kept
// for the caller to refuse in its own words.
inline std::vector<std::string_view> commaSeparated(std::string_view text) {
  std::vector<std::string_view> names;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    names.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

// The fields of a line, in one of the two ways the formats separate them.
class Fields {
 public:
  enum class Separator {
    Blanks,  // runs of blanks and tabs (BED, bedGraph, sizes files): no field is empty
    Tabs,    // each single tab (result and region files): fields may be empty
  };

  explicit Fields(std::string_view line, Separator separator = Separator::Blanks)
      : rest_(line), separator_(separator) {}

  // The next field; false when there is none.
  bool next(std::string_view& field) {
    if (separator_ == Separator::Tabs) {
      if (done_) return false;
      const size_t tab = rest_.find('\t');
      field = rest_.substr(0, tab);
      if (tab == std::string_view::npos) {
        done_ = true;
      } else {
        rest_.remove_prefix(tab + 1);
      }
      return true;
    }
    size_t start = 0;
    while (start < rest_.size() && isBlank(rest_[start])) ++start;
    if (start == rest_.size()) return false;
    size_t end = start;
    while (end < rest_.size() && !isBlank(rest_[end])) ++end;
    field = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return true;
  }

  // Exactly count fields into fields; false for fewer or more.
  bool exactly(std::string_view* fields, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (!next(fields[i])) return false;
    std::string_view more;
    return !next(more);
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }

  std::string_view rest_;
  Separator separator_;
  bool done_ = false;
};

}  // namespace tessel
