// Reads as the binning sees them: how they are read, where each kept read
// lies, and the tally of the records seen, kept, and dropped per reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// How the reads of an input are read: BED intervals (--bed), or the
// alignments that the filters keep, decompressed on threads threads.
struct ReadOptions {
  bool bed = false;
  std::optional<std::string> reference;  // FASTA of a CRAM file
  bool paired = false;                   // each properly paired fragment once, from its pair
  bool keepDuplicates = false;
  int32_t minMapq = 0;
  int threads = 1;
};

// In the order the filters test them: a record is dropped for the first that applies.
enum class DropReason {
  Unmapped,
  Secondary,
  Supplementary,
  QcFailed,
  Duplicate,
  LowMapq,
  NotProperlyPaired,
  SecondMate,  // the mate of a pair that counts with its first read
  OtherChromosome,
  EmptyChromosome,  // on a chromosome of length 0 in the header, which has no bins
  PastEnd,          // the read (or its fragment) ends past its chromosome's end
  Excluded,         // counted at a position of an --exclude region
};
inline constexpr int DropReasons = 12;
// The names of the reasons in summary.tsv.
inline constexpr std::array<const char*, DropReasons> DropReasonNames = {
    "unmapped", "secondary", "supplementary", "qc_failed", "duplicate", "low_mapq", "not_properly_paired",
    "second_mate", "other_chromosome", "empty_chromosome", "past_end", "excluded"};

struct ReadTally {
  int64_t seen = 0;
  int64_t kept = 0;
  std::array<int64_t, DropReasons> dropped{};
  // Where the first read past its chromosome's end lies ("line 3:
  // chrA:900-1000 (chrA is 950 bp)"), for the note that tells them.
  std::string firstPastEnd;

  void drop(DropReason reason) { ++dropped[static_cast<size_t>(reason)]; }
};

// A read that ends past its chromosome's end (aligners leave a few; a genome
// other than the reads' leaves many) is dropped, whatever the input, and told
// in one note a file; where() gives the read's place for that note.
template <class Where>
bool droppedPastEnd(ReadTally& tally, int64_t end, int64_t length, Where&& where) {
  if (end <= length) return false;
  if (tally.dropped[static_cast<size_t>(DropReason::PastEnd)]++ == 0) tally.firstPastEnd = where();
  return true;
}

// Reads in position order, as samtools sort makes them: each chromosome in
// one run, the starts never decreasing. The fragment length estimate needs
// it; every pass over every input asks for it, so that an unsorted input is
// refused the same way whatever the options.
class PositionOrder {
 public:
  enum Place { Follows, EarlierStart, ChromosomeAgain };

  // Where a read at start on the chromosome (an index from 0) lies against
  // the reads before it.
  Place place(int32_t chromosome, int64_t start) {
    if (chromosome != chromosome_) {
      if (chromosome_ >= 0) {
        if (passed_.size() <= static_cast<size_t>(chromosome_)) passed_.resize(static_cast<size_t>(chromosome_) + 1);
        passed_[static_cast<size_t>(chromosome_)] = true;
      }
      previous_ = chromosome_;
      chromosome_ = chromosome;
      start_ = start;
      return static_cast<size_t>(chromosome) < passed_.size() && passed_[static_cast<size_t>(chromosome)]
                 ? ChromosomeAgain
                 : Follows;
    }
    if (start < start_) return EarlierStart;
    start_ = start;
    return Follows;
  }
  // The start of the read before, for EarlierStart; the chromosome before,
  // for ChromosomeAgain.
  int64_t startBefore() const { return start_; }
  int32_t chromosomeBefore() const { return previous_; }

 private:
  int32_t chromosome_ = -1;
  int32_t previous_ = -1;
  int64_t start_ = 0;
  std::vector<bool> passed_;
};

// What is out of place, for the refusal of an unsorted input, and the command
// that sorts it.
inline std::string unsortedText(PositionOrder::Place place, const std::string& chromosome, int64_t start,
                                const std::string& chromosomeBefore, int64_t startBefore, const std::string& sorting) {
  const std::string what = place == PositionOrder::EarlierStart
                               ? "a read at " + chromosome + ":" + std::to_string(start) + " follows one at " + chromosome +
                                     ":" + std::to_string(startBefore)
                               : "reads on " + chromosome + " come again after reads on " + chromosomeBefore;
  return "not sorted by position: " + what + " (sort it first: " + sorting + ")";
}

// A kept read on a binned chromosome: 0-based leftmost start and exclusive end
// of its aligned reference span. For a fragment (a proper pair, --paired) the
// span is the whole fragment's.
struct PlacedRead {
  int32_t chromosome = 0;  // index in the run's chromosome list
  int64_t start = 0;
  int64_t end = 0;
  bool reverse = false;
  bool fragment = false;

  int64_t fivePrimeEnd() const { return reverse ? end - 1 : start; }
};

}  // namespace tessel
