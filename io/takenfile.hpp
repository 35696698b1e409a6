// The output files of a run of the chain (tessel, tesselminus, tesseldomain:
// the result file and the region file): each taken for the run, that is opened, locked against
// every other run and only then emptied, both before either is written, so
// that a refusal leaves every output as it was and two runs never mix lines.
// (The tools around them write their files whole instead: wholefile.hpp.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

class TakenFile {
 public:
  TakenFile(TakenFile&& other) noexcept;
  TakenFile& operator=(TakenFile&& other) noexcept;
  TakenFile(const TakenFile&) = delete;
  ~TakenFile();

  const std::string& name() const { return name_; }
  // Writes all of the text; false on a failed write.
  bool write(std::string_view text);
  // Closes the file; false when the close reports a failed write.
  bool close();

 private:
  friend class RunOutputs;
  TakenFile(std::string name, int fd, bool created) : name_(std::move(name)), fd_(fd), created_(created) {}
  std::string name_;
  int fd_ = -1;
  bool created_ = false;  // this run made the file: removed again if the run cannot take every output
};

// The result file and, when asked for, the region file, taken together:
// opened (created where missing) and locked, then emptied. Throws the
// refusal (status 30) "ERROR: Unable to open file: <name>" of the first that
// cannot be opened or that another run holds; the files opened before it are
// left as they were (one this run created is removed again). A device or a
// pipe (/dev/null) is written as it is, not locked.
class RunOutputs {
 public:
  RunOutputs(const std::string& resultFile, const std::optional<std::string>& regionFile);

  TakenFile& result() { return *result_; }
  bool hasRegions() const { return regions_.has_value(); }
  TakenFile& regions() { return *regions_; }

 private:
  std::optional<TakenFile> result_;
  std::optional<TakenFile> regions_;
};

// The refusal lines of a taken file that cannot be opened or written.
std::string cannotOpenLine(const std::string& name);
std::string cannotWriteLine(const std::string& name);

}  // namespace tessel
