// A per-base coverage track (--coverage) as read counts: a bedGraph of the
// pile-up of reads (as bedtools genomecov -bg writes it; plain or gzip) or a
// bigWig of it (per base, without normalisation, as bamCoverage --binSize 1
// writes it), told apart by the file's first bytes.
//
// A read adds one to the coverage of each position it covers, so a read's
// worth of coverage is its length L: the track's coverage summed from a
// chromosome's start up to a position (its cumulative mass M) is L for each
// read wholly before it and a part of L for a read across it. A read is
// counted in the bin where M passes the middle of its share, (k - 1/2) L for
// the k-th read: a lone read in the bin of its centre, start + L/2, where the
// reads' path counts a read with --fragment-length L. Reads that overlap are
// counted in order of their mass, so near a bin's edge a read may fall on the
// other side of it; a chromosome's total is its mass / L, rounded.
//
// L is given (--read-length) or estimated: the most common length of a lone
// read, a run of coverage 1 with no coverage on either side (ties to the
// shorter), where at least 5 lone reads and a fifth of them have it. A deep
// track has few lone reads, and those often cut short (trimmed, clipped): there
// L is the track's coverage over its rises (each rise of the coverage is reads
// that start there; a read that starts where another ends is no rise, so this
// is a little long where the coverage is deep), and a note says so.
//
// The track's rules: each chromosome's intervals in one run, in order, none
// overlapping another; whole, non-negative values (a normalised or averaged
// track holds no whole reads); every interval within its chromosome, on a
// chromosome of the sizes file. An interval on a chromosome not chosen is
// skipped. A track of many intervals whose every bound lies on a grid of a few
// bp (bamCoverage's default 50 bp bins: each read adds 1 to every bin it
// touches) is no per-base coverage: it is read as one, with a note.
#pragma once

#include "chromosomes.hpp"
#include "readcounts.hpp"
#include "reads.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

inline constexpr int32_t MaximalReadLength = 1000000;

struct ReadLength {
  const char* source = "given";  // given, estimated (the lone reads) or rises
  int32_t length = 0;
  int64_t loneReads = 0;          // the lone reads seen
  int64_t loneReadsOfLength = 0;  // of them, those of this length
};

class CoverageTrack {
 public:
  CoverageTrack(const ChromosomeList& chromosomes, int32_t binSize);

  // Reads the track. Refuses what is not coverage with the file and line (a
  // bedGraph) or the file and interval (a bigWig). The tally's records are
  // the intervals.
  ReadTally read(const std::string& name);

  // The read length given, or the estimate; refuses a track without coverage
  // to estimate it from.
  ReadLength readLength(std::optional<int32_t> given) const;

  // Each chromosome's reads per bin, by read length L, into counts (of the
  // same chromosomes and bins). Refuses a bin beyond 32 bits.
  void countInto(ReadCounts& counts, int32_t readLength) const;

  struct Interval;  // one line or record of the track, as read

 private:
  void readBigWig(const std::string& name);
  void readBedGraph(const std::string& name);
  void add(const Interval& interval);
  void closeRun(bool coveredAfter);

  const ChromosomeList& chromosomes_;
  int32_t binSize_;
  std::string name_;
  std::vector<std::vector<int64_t>> mass_;  // per chosen chromosome with coverage: the coverage summed per bin
  std::map<int64_t, int64_t> loneLengths_;  // length -> lone reads of it
  int64_t rises_ = 0;                       // the coverage's rises, summed
  int64_t grid_ = 0;                        // the greatest common divisor of the intervals' bounds
  // The intervals before, for the order and the lone reads.
  std::vector<bool> passed_;  // chromosomes whose intervals ended
  int32_t chromosome_ = -1;
  int64_t lastStart_ = 0, lastEnd_ = 0, lastLine_ = 0;
  // The run of equal coverage that the last interval ends: merged neighbours
  // of one value, and whether coverage lies right before it.
  int64_t runStart_ = 0, runEnd_ = 0, runValue_ = 0;
  bool coveredBefore_ = false;
  ReadTally tally_;
};

// What a run makes of one coverage track: the track read, its read length
// found (given, or its own estimate) and its reads counted.
struct CoverageReads {
  ReadTally tally;
  ReadLength length;
  ReadCounts counts;
  int64_t reads = 0;  // counted, over the chosen chromosomes
};
CoverageReads readCoverage(const std::string& name, const ChromosomeList& chromosomes, int32_t binSize,
                           std::optional<int32_t> readLength, const Exclusions& none);

}  // namespace tessel
