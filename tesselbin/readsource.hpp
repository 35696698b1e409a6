// One input of reads: an alignment file, or BED intervals with --bed.
#pragma once

#include "alignments.hpp"
#include "bedreads.hpp"
#include "reads.hpp"

#include <memory>

namespace tessel {

class ReadSource {
 public:
  ReadSource(std::string file, const ReadOptions& options);

  const std::string& name() const { return name_; }
  // Must be called once before next(): the chromosomes reads are placed on.
  void placeOn(const ChromosomeList& chromosomes);
  bool next(PlacedRead& read) { return alignments_ ? alignments_->next(read) : bed_->next(read); }
  const ReadTally& tally() const { return alignments_ ? alignments_->tally() : bed_->tally(); }

 private:
  std::string name_;
  std::unique_ptr<AlignmentReader> alignments_;
  std::unique_ptr<BedReader> bed_;
};

}  // namespace tessel
