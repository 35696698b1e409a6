// Reads as the binning sees them: how they are read, where each kept read
// lies, and the tally of the records seen, kept, and dropped per reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
  Excluded,         // counted at a position of an --exclude region
};
inline constexpr int DropReasons = 11;
// The names of the reasons in summary.tsv.
inline constexpr std::array<const char*, DropReasons> DropReasonNames = {
    "unmapped", "secondary", "supplementary", "qc_failed", "duplicate",
    "low_mapq", "not_properly_paired", "second_mate", "other_chromosome", "empty_chromosome", "excluded"};

struct ReadTally {
  int64_t seen = 0;
  int64_t kept = 0;
  std::array<int64_t, DropReasons> dropped{};

  void drop(DropReason reason) { ++dropped[static_cast<size_t>(reason)]; }
};

// A kept read on a binned chromosome: 0-based leftmost start and exclusive end
// of its aligned reference span (for a forward single read, only its start is
// needed and end is start + 1). For a fragment (a proper pair, --paired) the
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
