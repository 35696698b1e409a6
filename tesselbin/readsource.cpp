// Read sources: alignments through htslib, or BED lines.
#include "readsource.hpp"

namespace tessel {

// Puts one interface over two readers, the pointer that is set deciding where calls go. The
// alignment reader is made here, so its header can be read before placeOn(). The BED reader needs
// the chromosomes and exists only after placeOn(), which must therefore precede next() and
// tally().
ReadSource::ReadSource(const BinCommandLine& line, std::string file) : name_(std::move(file)) {
  if (line.kind == InputKind::Alignments) {
    AlignmentOptions options;
    options.reference = line.reference;
    options.threads = line.threads;
    options.paired = line.paired;
    options.keepDuplicates = line.keepDuplicates;
    options.minMapq = line.minMapq;
    alignments_ = std::make_unique<AlignmentReader>(name_, options);
  }
}

std::vector<std::pair<std::string, int64_t>> ReadSource::headerChromosomes() const {
  return alignments_ ? alignments_->headerChromosomes() : std::vector<std::pair<std::string, int64_t>>{};
}

void ReadSource::placeOn(const ChromosomeList& chromosomes) {
  if (alignments_) {
    alignments_->placeOn(chromosomes);
  } else {
    bed_ = std::make_unique<BedReader>(name_, chromosomes);
  }
}

}  // namespace tessel
