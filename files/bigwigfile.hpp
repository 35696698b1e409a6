// A bigWig file (UCSC's binary indexed format of a signal along chromosomes),
// written here into a file written whole: the chromosomes and their lengths
// first, then each chromosome's data in order. The probability track of
// tesselregions and the signal tracks of tesselbin are written through it.
//
// The layout: the header, the chromosome tree, the data in sections of up to
// 1024 items (a bedGraph section of intervals for add(), fixedStep sections
// of bins for addBins(): one value a bin, a third of the bytes), each section
// compressed as a zlib stream, the sections' R-tree index, then the zoom levels
// (summaries of windows of 64, 512, 4096 and 32768 bins, the views a browser
// draws of megabases to a whole genome; closer views read the data itself),
// each with its index. The sections and the zoom blocks are compressed on the
// threads given, in batches, and written in order: the bytes are those of one
// thread.
#pragma once

#include "wholefile.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace tessel {

struct BigWigChromosome {
  std::string name;
  uint32_t length = 0;
};

class BigWigFile {
 public:
  // Creates the file with its chromosomes, in the order given; resolution is
  // the size of the bins of its data, which the zoom levels' windows count
  // in. Throws "<name>: cannot be written (...)".
  BigWigFile(const std::string& name, const std::vector<BigWigChromosome>& chromosomes, uint32_t resolution, int threads);
  // A file not finished is dropped, and the earlier file of the name stays as it was.
  ~BigWigFile();
  BigWigFile(const BigWigFile&) = delete;
  BigWigFile& operator=(const BigWigFile&) = delete;

  // The next interval [start, end) of a chromosome, intervals in increasing
  // order within one chromosome, the chromosomes in the list's order, each
  // once. Throws the refusal above when a write fails (a full disk, a file
  // size limit).
  void add(uint32_t chromosome, uint32_t start, uint32_t end, float value);
  // Every bin of a chromosome with its value, from its start: bins of
  // binSize, the last one clipped to the chromosome's end; instead of add()
  // for that chromosome.
  void addBins(uint32_t chromosome, uint32_t binSize, std::span<const float> values);

  // Writes what is held, the index and the zoom levels; throws the refusal
  // above. The file is then complete but not yet in place: place() puts it
  // there, so that several outputs of a run can be put in place together
  // once all are complete.
  void finish();
  // Puts the finished file in place of the earlier one.
  void place();
  // finish() and place().
  void commit();

  // A window's summary of the values in it: the bases with a value, their
  // least and greatest value, and the sums of value x bases and of value^2 x
  // bases, as a zoom record holds them.
  struct Summary {
    uint64_t bases = 0;
    double min = 0, max = 0, sum = 0, squares = 0;
  };

 private:
  struct Section;
  // Where a section or a zoom block lies: its first and last position and
  // its bytes in the file.
  struct Bounds {
    uint32_t startChromosome, start, endChromosome, end;
    uint64_t offset, size;
  };
  // One zoom level's windows, the last one open until a value lies past it.
  struct Level {
    uint32_t reduction = 0;
    struct Record {
      uint32_t chromosome, start, end;
      Summary summary;
    };
    std::vector<Record> records;
    bool open = false;
    uint64_t dataOffset = 0, indexOffset = 0;
  };

  void closeSection();
  void summarize(uint32_t chromosome, uint32_t start, uint32_t end, float value);
  void feed(size_t level, uint32_t chromosome, uint32_t from, uint32_t to, Summary summary);
  void closeWindow(size_t level);
  // Compresses the pending sections (or blocks) on the threads and writes
  // them in order, each one's place kept in bounds.
  void writeCompressed(std::vector<Section>& sections, std::vector<Bounds>& bounds);
  void writeIndex(const std::vector<Bounds>& bounds, uint64_t endOfData);
  void writeZoomLevel(Level& level);
  void write(std::string_view bytes);

  std::string name_;
  std::vector<BigWigChromosome> chromosomes_;
  int threads_;
  struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const;
  };
  std::vector<std::unique_ptr<libdeflate_compressor, FreeCompressor>> compressors_;  // one a thread
  WholeFile whole_;
  uint64_t position_ = 0;  // the bytes written so far
  uint64_t dataOffset_ = 0;
  std::unique_ptr<Section> section_;  // the one taking items
  std::vector<Section> pending_;      // closed, to compress
  std::vector<Bounds> sections_;      // written
  uint32_t largestBlock_ = 0;         // uncompressed, of every section and block
  Summary total_;
  std::vector<Level> levels_;
};

}  // namespace tessel
