// The files one run reads and writes, compared as files (one device and
// inode, however they are named: links, "./", folders in between), so that no
// output is one of the inputs, which writing it would destroy before or while
// it is read, and no two outputs are one file, one of which would be lost.
// Checked once every file of the run is known (a batch file's every line),
// before anything is read or written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/types.h>

namespace tessel {

// Where a file is or would be, for a folder whose files are known by their
// names: the folder's path with every link resolved, and the file's name in
// it (the name its links lead to, for one that exists).
struct FilePlace {
  std::string folder;
  std::string name;
};

class RunFileSet {
 public:
  struct File {
    std::string name;  // as given
    std::string role;  // what it is to the run, without an article: "result file", "counts of chr1"
    int64_t line = 0;  // the line of the batch file that names it; 0 for none
  };
  // An output that is a file given before it.
  struct Clash {
    File output;
    File other;
    bool otherIsInput = false;
    bool otherExists = false;  // an input not there yet would be read from the output
  };

  // A file the run reads. One that does not exist yet still counts: an
  // output of that name would make it (a run of a batch writing the file a
  // later run reads). The input given before that is the same file, if any
  // (a tool that reads each input once refuses it).
  std::optional<File> input(File file);
  // A file the run writes; the clash when it is an input or an output given
  // before. A file that exists and is no regular file (a device such as
  // /dev/null, a pipe) holds nothing to lose and clashes with nothing.
  std::optional<Clash> output(File file);

  // Where the named file is or would be; nothing when its folder does not exist.
  std::optional<FilePlace> placeOf(const std::string& name);
  // The folder's path with every link resolved, or nothing.
  std::optional<std::string> resolvedFolder(const std::string& folder);
  // Whether the named file is or would be in the folder or in a folder below it.
  bool liesIn(const std::string& name, const std::string& folder);

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string last;  // for a name that does not exist yet: its last component in the folder of that identity
    bool operator==(const Identity&) const = default;
  };
  struct Hash {
    size_t operator()(const Identity& identity) const;
  };
  struct Known {
    File file;
    bool input;
    bool exists;
  };
  struct Folder {
    dev_t device;
    ino_t inode;
    std::string resolved;
  };
  // Nothing for a name whose folder does not exist or that is no regular file.
  std::optional<Identity> identityOf(const std::string& name);
  // The folder of a name, looked up once for all the names in it (a batch
  // writes thousands into one).
  const std::optional<Folder>& folderOf(const std::string& name);

  std::unordered_map<Identity, Known, Hash> known_;
  std::unordered_map<std::string, std::optional<Folder>> folders_;
};

// What a clash is, in the words of a refusal: "the region file and the result
// file (x) name one file", "the result file would replace the counts of chr1
// (bins/chr1.txt)", "the result file r would be read as the observation
// file of line 2" (an input that the output would make); the other's name
// where it is not the output's, its line where it has one other than the
// output's. withName: the output's name follows its role (where the
// refusal names another file first, the batch file).
std::string clashWords(const RunFileSet::Clash& clash, bool withName);

}  // namespace tessel
