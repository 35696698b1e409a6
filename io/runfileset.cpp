// The files of a run, each by its identity.
#include "runfileset.hpp"

#include "console.hpp"

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace tessel {

size_t RunFileSet::Hash::operator()(const Identity& identity) const {
  const size_t a = std::hash<dev_t>()(identity.device), b = std::hash<ino_t>()(identity.inode);
  return (a * 1000003u) ^ b ^ (std::hash<std::string>()(identity.last) << 1);
}

std::optional<RunFileSet::Identity> RunFileSet::identityOf(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return Identity{status.st_dev, status.st_ino, ""};
  }
  const std::filesystem::path path(name);
  const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
  if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
  return Identity{status.st_dev, status.st_ino, path.filename().string()};
}

void RunFileSet::input(File file) {
  const std::optional<Identity> identity = identityOf(file.name);
  if (identity) known_.try_emplace(*identity, Known{std::move(file), true, identity->last.empty()});
}

std::optional<RunFileSet::Clash> RunFileSet::output(File file) {
  const std::optional<Identity> identity = identityOf(file.name);
  if (!identity) return std::nullopt;
  const auto [place, added] = known_.try_emplace(*identity, Known{file, false, false});
  if (added) return std::nullopt;
  return Clash{std::move(file), place->second.file, place->second.input, place->second.exists};
}

std::string clashWords(const RunFileSet::Clash& clash, bool withName) {
  const RunFileSet::File &output = clash.output, &other = clash.other;
  std::string subject = "the " + output.role + (withName ? " " + shown(output.name) : "");
  std::string named = "the " + other.role;
  if (other.line > 0 && other.line != output.line) named += " of line " + formatNumber(other.line);
  if (other.name != output.name) named += " (" + shown(other.name) + ")";
  if (!clash.otherIsInput) return subject + " and " + named + " name one file";
  return subject + (clash.otherExists ? " would replace " : " would be read as ") + named;
}

}  // namespace tessel
