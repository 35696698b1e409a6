// A bigWig file, written with libBigWig into a file written whole: the
// chromosomes and their lengths first, then each chromosome's intervals in
// order. The probability track of tesselregions and the signal tracks of
// tesselbin are written through it.
#pragma once

#include "wholefile.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessel {

struct BigWigChromosome {
  std::string name;
  uint32_t length = 0;
};

class BigWigFile {
 public:
  // Creates the file with its chromosomes, in the order given, and the usual
  // ten zoom levels. Throws "<name>: cannot be written (...)".
  BigWigFile(const std::string& name, const std::vector<BigWigChromosome>& chromosomes);
  // A file not committed is dropped: the library finishes nothing more, and
  // the earlier file of the name stays as it was.
  ~BigWigFile();
  BigWigFile(const BigWigFile&) = delete;
  BigWigFile& operator=(const BigWigFile&) = delete;

  // The next interval [start, end) of a chromosome, intervals in increasing
  // order within one chromosome, the chromosomes in any order, each once.
  // Throws the refusal above as soon as a write of the file has failed (a
  // full disk, a file size limit), and nothing more is given to the library.
  void add(uint32_t chromosome, uint32_t start, uint32_t end, float value);

  // Writes what is held, the zoom levels and the indices; throws the refusal
  // above when any write failed. The file is then complete but not yet in
  // place: WholeFile::commit (through place()) puts it there, so that several
  // outputs of a run can be put in place together once all are complete.
  void finish();
  // Puts the finished file in place of the earlier one.
  void place();
  // finish() and place().
  void commit();

 private:
  void flush();
  // Gives the file up without finishing it (no index, no zoom levels).
  void abandon();
  // Throws the refusal of a failed write, when one failed.
  void refuseAfterFailedWrite() const;

  std::string name_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, uint32_t> ids_;  // of names_: the library's chromosome lookup
  WholeFile whole_;
  struct Library;
  std::unique_ptr<Library> library_;
  struct Output;
  std::unique_ptr<Output> output_;  // what the library writes through
  void* file_ = nullptr;  // libBigWig's bigWigFile_t, which its header names without a tag
  uint32_t chromosome_ = UINT32_MAX;  // of the intervals held
  bool begun_ = false;                // the held chromosome has intervals in the file
  std::vector<uint32_t> starts_, ends_;
  std::vector<float> values_;
};

}  // namespace tessel
