// Alignment files (BAM, CRAM, SAM; plain or compressed; the format told by the
// content) read with htslib, one kept read at a time after the filters.
#pragma once

#include "chromosomes.hpp"
#include "reads.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <htslib/sam.h>

namespace tessel {

// Makes sure htslib reaches nothing over the network: no CRAM reference lookup
// by MD5 on a server, no reference cache, no network plugins. Called before
// htslib opens any file.
void keepHtslibLocal();

class AlignmentReader {
 public:
  // Opens the file and reads its header; refuses a file that is not an
  // alignment file, a BAM or CRAM cut short, a CRAM without its reference.
  AlignmentReader(std::string name, const ReadOptions& options);

  const std::string& name() const { return name_; }
  // The chromosomes of the header, in header order.
  std::vector<std::pair<std::string, int64_t>> headerChromosomes() const;
  // Places reads on the chromosomes of the list (by name); a read on a header
  // chromosome that the list lacks is refused, one on a chromosome not chosen
  // is dropped, and so is one that ends past its chromosome's end.
  void placeOn(const ChromosomeList& chromosomes);

  // The next kept read; false at the end of the file (or of the chromosome
  // chosen by readChromosome). Refuses records out of position order.
  bool next(PlacedRead& read);
  const ReadTally& tally() const { return tally_; }

  // The records of each header chromosome (by tid) and those without a place,
  // as the file's index counts them, when the file is a BAM whose index
  // loads, is no older than the file and counts every chromosome's records:
  // then its reads can be read a chromosome at a time. Loads the index.
  struct IndexCounts {
    std::vector<int64_t> records;  // by header tid
    int64_t unplaced = 0;          // the records without a chromosome, at the end of the file
  };
  std::optional<IndexCounts> indexCounts();
  // From here on next() gives the records of the header chromosomes firstTid
  // to lastTid, or with Unplaced those without a chromosome, in file order,
  // from a tally of their own; recordsBefore is the number of records before
  // them in the file, which the note of reads past the end counts from.
  // Needs the index that indexCounts() loaded.
  static constexpr int Unplaced = -1;
  void readChromosomes(int firstTid, int lastTid, int64_t recordsBefore);

 private:
  // At the end of the reads: whether the file ended in a read error rather
  // than at its end; closes the file.
  bool endedInError();
  // The reference span of the record just read, as the note of reads past the
  // end names it.
  std::string placeOf(int64_t start, int64_t end) const;

  std::string name_;
  ReadOptions options_;
  struct Close {
    void operator()(htsFile* file) const { hts_close(file); }
    void operator()(sam_hdr_t* header) const { sam_hdr_destroy(header); }
    void operator()(bam1_t* record) const { bam_destroy1(record); }
    void operator()(hts_idx_t* index) const { hts_idx_destroy(index); }
    void operator()(hts_itr_t* iterator) const { hts_itr_destroy(iterator); }
  };
  // Members, so that a refusal thrown while opening releases what was opened.
  std::unique_ptr<htsFile, Close> file_;
  std::unique_ptr<sam_hdr_t, Close> header_;
  std::unique_ptr<bam1_t, Close> record_;
  std::unique_ptr<hts_idx_t, Close> index_;
  // After readChromosomes: where the first of the records begins, then
  // nothing (they are read on in file order), and the last chromosome.
  std::unique_ptr<hts_itr_t, Close> stretch_;
  bool inStretch_ = false;
  int lastTid_ = 0;
  int64_t recordsBefore_ = 0;
  std::vector<int32_t> placement_;  // header tid -> list index, NotChosen, NotListed or LeftOut
  std::vector<int64_t> lengths_;    // header tid -> the length of the listed chromosome
  PositionOrder order_;             // of the records by header tid
  std::string listSource_;
  ReadTally tally_;
  uint16_t dropped_ = 0;  // the flags of records that are dropped
};

}  // namespace tessel
