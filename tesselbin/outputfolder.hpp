// The output folder, written whole or not at all: every file goes into a
// temporary folder beside it, which is renamed into place at the end. A run
// that fails, or that a signal ends, removes the temporary folder and leaves
// the old folder as it was.
#pragma once

#include "binfolder.hpp"
#include "unfinished.hpp"
#include "wholefile.hpp"

#include <string>

namespace tessel {

// The folder's name as the run makes it: without trailing slashes ("out/" is "out", "/" stays).
std::string outputFolderName(std::string folder);

class OutputFolder {
 public:
  // Refuses a target that exists and is not a folder this program wrote (one
  // holding summary.tsv) or an empty folder, and a parent that cannot be written.
  explicit OutputFolder(std::string target);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // A file of the folder, written whole into it and named in refusals as
  // the file of the folder's final name.
  WholeFile file(const std::string& name) const {
    return WholeFile::inUnfinishedFolder(scratch_ + "/" + name, target_ + "/" + name);
  }
  // Moves the written folder into place, replacing an earlier output folder.
  void commit();

 private:
  std::string target_;
  std::string scratch_;
  bool committed_ = false;
  UnfinishedPath unfinished_;  // the temporary folder, removed on a signal
};

}  // namespace tessel
