// Output folder and files of tesselbin.
#include "outputfolder.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "wholefile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

namespace fs = std::filesystem;

std::string errorText() { return std::strerror(errno); }

// A folder this program may replace: one it wrote before, or an empty one.
bool replaceable(const std::string& folder) {
  std::error_code error;
  if (fs::is_empty(folder, error) && !error) return true;
  return isBinFolder(folder);
}

void checkTarget(const std::string& target) {
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0) return;  // a new folder
  if (!S_ISDIR(info.st_mode) || !replaceable(target)) {
    throw Refusal::about(target, "exists and is not an output folder of tesselbin (no summary.tsv in it): not replaced");
  }
}

std::string parentOf(const std::string& target) {
  const fs::path parent = fs::path(target).parent_path();
  return parent.empty() ? "." : parent.string();
}

std::string scratchPattern(const std::string& target, const char* what) {
  std::string base = fs::path(target).filename().string();
  if (base.empty() || base == "." || base == "..") base = "output";
  return parentOf(target) + "/." + base + "." + what + "-XXXXXX";
}

}  // namespace

std::string outputFolderName(std::string folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return folder;
}

OutputFolder::OutputFolder(std::string target) : target_(outputFolderName(std::move(target))) {
  checkTarget(target_);
  std::string pattern = scratchPattern(target_, "tesselbin");
  {
    const SignalsWait made;  // listed as soon as it exists
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw Refusal::about(target_, "cannot create the output folder in " + shown(parentOf(target_)) + " (" + errorText() + ")");
    }
    unfinished_.list(pattern);
  }
  scratch_ = pattern;
  // mkdtemp makes the folder private; the output gets the usual permissions.
  ::chmod(scratch_.c_str(), modeOfNew(0777));
}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
  unfinished_.release();
}

void OutputFolder::commit() {
  // A signal finds the new folder either not yet in place or in place with
  // the earlier one removed.
  const SignalsWait placing;
  checkTarget(target_);
  struct stat info;
  std::string old;
  if (::lstat(target_.c_str(), &info) == 0) {
    // The earlier folder moves aside first, so that a folder of this name is
    // always whole: the old one or the new one.
    old = scratchPattern(target_, "replaced");
    if (::mkdtemp(old.data()) == nullptr || ::rename(target_.c_str(), old.c_str()) != 0) {
      throw Refusal::about(target_, "cannot replace the earlier output folder (" + errorText() + ")");
    }
  }
  if (::rename(scratch_.c_str(), target_.c_str()) != 0) {
    const std::string reason = errorText();
    if (!old.empty()) ::rename(old.c_str(), target_.c_str());
    throw Refusal::about(target_, "cannot move the output folder into place (" + reason + ")");
  }
  committed_ = true;
  unfinished_.release();
  if (!old.empty()) {
    std::error_code ignored;
    fs::remove_all(old, ignored);
  }
}

}  // namespace tessel
