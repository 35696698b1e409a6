// Read sources: alignments through htslib, or BED lines.
#include "readsource.hpp"

namespace tessel {

ReadSource::ReadSource(std::string file, const ReadOptions& options) : name_(std::move(file)) {
  if (!options.bed) alignments_ = std::make_unique<AlignmentReader>(name_, options);
}

void ReadSource::placeOn(const ChromosomeList& chromosomes) {
  if (alignments_) {
    alignments_->placeOn(chromosomes);
  } else {
    bed_ = std::make_unique<BedReader>(name_, chromosomes);
  }
}

}  // namespace tessel
