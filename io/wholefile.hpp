// A file written whole or not at all: written under a temporary name in the
// target's folder and renamed over the target only when complete, so that a
// refusal, a full disk or a file size limit leaves the earlier file as it
// was and no partial file behind, and so does a signal that ends the run
// (unfinished.hpp). Every file the tools write at once (the parameter file of
// tesselfit, tesselbin's files, the tracks and bigWig of tesselregions) goes
// through it.
#pragma once

#include "unfinished.hpp"

#include <cstdio>
#include <sys/types.h>
#include <string>
#include <string_view>

namespace tessel {

// What the umask leaves of a requested mode, as open(2) and mkdir(2) give
// it: for files made private first (mkstemp, mkdtemp). The umask is read
// once, before any thread could change it.
mode_t modeOfNew(mode_t requested);

class WholeFile {
 public:
  // Creates the temporary file beside target; throws "<target>: cannot be
  // written (<reason>)" when it cannot. A target that exists and is no
  // regular file (a device such as /dev/stdout, a pipe) is written directly.
  // shownAs names the file in refusals, where that is not target (a file
  // of a folder that is itself written under a temporary name).
  explicit WholeFile(std::string target, std::string shownAs = "");

  // A new file of a folder that is itself written under a temporary name and
  // moved into place whole: written under its own name there, since the
  // folder's move already makes it whole or absent. With hundreds of
  // thousands of files (one a scaffold), a temporary name and a rename for
  // each would cost more than writing them. shownAs as above.
  static WholeFile inUnfinishedFolder(std::string path, std::string shownAs);

  ~WholeFile();  // removes the temporary file unless the file was committed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  const std::string& target() const { return target_; }

  // Buffered writes; throws "<target>: cannot be written (<reason>)".
  void write(std::string_view text);
  void write(const char* data, size_t size) { write(std::string_view(data, size)); }

  // Writes bytes over some already written at offset (a header whose
  // offsets are known only at the end); the writes after it go on where they
  // were. Only for a file that is renamed (writesDirectly() false); throws
  // the refusal above.
  void writeAt(int64_t offset, std::string_view bytes);
  bool writesDirectly() const { return temporary_.empty(); }

  // Flushes and closes the file and puts it in place of the target; throws
  // the refusal above when any of that fails, and the target stays as it was.
  void commit();

 private:
  struct Unfinished {};
  WholeFile(Unfinished, std::string path, std::string shownAs);
  // Takes the open temporary file as the stream written to.
  void adopt(int fd, size_t buffer);
  // Closes and removes the temporary file, then refuses with the error.
  [[noreturn]] void dropTemporary(int fd, int error);
  // Throws "<target>: cannot be written (<reason of error>)", the refusal of
  // every failed write of the file.
  [[noreturn]] void refuse(int error) const;

  std::string target_;
  std::string shownAs_;
  std::string temporary_;  // empty when the target is written directly
  bool renamed_ = true;    // false: temporary_ is the target, removed unless committed
  std::FILE* file_ = nullptr;
  bool committed_ = false;
  UnfinishedPath unfinished_;  // the temporary file, removed on a signal
};

}  // namespace tessel
