// The files of a run, each by its identity.
#include "runfileset.hpp"

#include "console.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace tessel {

// Mixes the same three fields that the defaulted == compares, so equal identities get equal
// hashes.
size_t RunFileSet::Hash::operator()(const Identity& identity) const {
  const size_t a = std::hash<dev_t>()(identity.device), b = std::hash<ino_t>()(identity.inode);
  return (a * 1000003u) ^ b ^ (std::hash<std::string>()(identity.last) << 1);
}

// Looks a folder up on its first use and keeps the answer, a failed one too: a folder made later
// still counts as missing for this object. "out/a" and "out/b" share the key "out"; "./out/a" gets
// a key of its own, but with the same device and inode.
const std::optional<RunFileSet::Folder>& RunFileSet::folderOf(const std::string& name) {
  const std::string parent = std::filesystem::path(name).parent_path().string();
  const auto [place, added] = folders_.try_emplace(parent.empty() ? "." : parent);
  if (!added) return place->second;
  struct stat status;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(place->first, error);
  if (!error && ::stat(place->first.c_str(), &status) == 0)
    place->second = Folder{status.st_dev, status.st_ino, resolved.string()};
  return place->second;
}

// An existing file is known by its own device and inode, with an empty last, so links to it
// compare equal. A name that stat cannot reach takes its folder's device and inode plus its last
// component: "out/r" and "./out/r" are then equal too.
std::optional<RunFileSet::Identity> RunFileSet::identityOf(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return Identity{status.st_dev, status.st_ino, ""};
  }
  const std::optional<Folder>& folder = folderOf(name);
  if (!folder) return std::nullopt;
  return Identity{folder->device, folder->inode, std::filesystem::path(name).filename().string()};
}

std::optional<RunFileSet::File> RunFileSet::input(File file) {
  const std::optional<Identity> identity = identityOf(file.name);
  if (!identity) return std::nullopt;
  // try_emplace leaves an earlier entry as it was, so the first file given stays the one reported.
  // An identity first given as an output yields nothing here: inputs go in before outputs for a
  // clash to be found.
  const auto [place, added] = known_.try_emplace(*identity, Known{std::move(file), true, identity->last.empty()});
  if (added || !place->second.input) return std::nullopt;
  return place->second.file;
}

std::optional<RunFileSet::Clash> RunFileSet::output(File file) {
  const std::optional<Identity> identity = identityOf(file.name);
  if (!identity) return std::nullopt;
  // The file is copied, not moved, because the clash below still needs it.
  const auto [place, added] = known_.try_emplace(*identity, Known{file, false, false});
  if (added) return std::nullopt;
  return Clash{std::move(file), place->second.file, place->second.input, place->second.exists};
}

std::optional<std::string> RunFileSet::resolvedFolder(const std::string& folder) {
  // The "x" need not exist; it only makes the folder itself the parent that folderOf looks up.
  const std::optional<Folder>& found = folderOf((std::filesystem::path(folder) / "x").string());
  if (!found) return std::nullopt;
  return found->resolved;
}

bool RunFileSet::liesIn(const std::string& name, const std::string& folder) {
  // Either may not exist yet (an output folder the run makes): the paths with
  // the links of the part that exists resolved.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
  if (error) return false;
  const std::filesystem::path within = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) return false;
  // Compares whole path components: for the folder /a/b, /a/b/c/d lies in it, /a/bc does not, and
  // neither does /a/b itself, which leaves no component over.
  const auto [end, rest] = std::mismatch(within.begin(), within.end(), file.begin(), file.end());
  return end == within.end() && rest != file.end();
}

std::optional<FilePlace> RunFileSet::placeOf(const std::string& name) {
  // A link leads elsewhere: followed to the end; any other name is its folder's.
  struct stat status;
  // lstat sees the link itself, where stat would follow it. A link that cannot be resolved falls
  // through to the folder holding it.
  if (::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(name, error);
    if (!error) return FilePlace{resolved.parent_path().string(), resolved.filename().string()};
  }
  const std::optional<Folder>& folder = folderOf(name);
  if (!folder) return std::nullopt;
  return FilePlace{folder->resolved, std::filesystem::path(name).filename().string()};
}

std::string clashWords(const RunFileSet::Clash& clash, bool withName) {
  const RunFileSet::File &output = clash.output, &other = clash.other;
  std::string subject = "the " + output.role + (withName ? " " + shown(output.name) : "");
  std::string named = "the " + other.role;
  if (other.line > 0 && other.line != output.line) named += " of line " + formatNumber(other.line);
  if (other.name != output.name) named += " (" + shown(other.name) + ")";
  if (!clash.otherIsInput) return subject + " and " + named + " name one file";
  // otherExists counts only for an input; two outputs have returned above.
  return subject + (clash.otherExists ? " would replace " : " would be read as ") + named;
}

}  // namespace tessel
