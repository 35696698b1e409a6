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
  ~BigWigFile();
  BigWigFile(const BigWigFile&) = delete;
  BigWigFile& operator=(const BigWigFile&) = delete;

  // The next interval [start, end) of a chromosome, intervals in increasing
  // order within one chromosome, the chromosomes in any order, each once.
  void add(uint32_t chromosome, uint32_t start, uint32_t end, float value);

  // Writes what is held, the zoom levels and the indices, and puts the file
  // in place; throws the refusal above.
  void commit();

 private:
  void flush();
  void close();

  std::string name_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, uint32_t> ids_;  // of names_: the library's chromosome lookup
  WholeFile whole_;
  struct Library;
  std::unique_ptr<Library> library_;
  void* file_ = nullptr;  // libBigWig's bigWigFile_t, which its header names without a tag
  uint32_t chromosome_ = UINT32_MAX;  // of the intervals held
  bool begun_ = false;                // the held chromosome has intervals in the file
  std::vector<uint32_t> starts_, ends_;
  std::vector<float> values_;
};

}  // namespace tessel
