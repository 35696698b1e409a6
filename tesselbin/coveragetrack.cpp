// A coverage track's intervals into the coverage summed per bin, and the
// counts of reads from it.
#include "coveragetrack.hpp"

#include "bedgraphlines.hpp"
#include "console.hpp"
#include "decimal.hpp"
#include "refusal.hpp"

#include <bigWig.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <memory>
#include <numeric>

namespace tessel {

// Turns a per-base coverage track into reads per bin. read() picks the bigWig or bedGraph reader,
// and both check each value and pass their intervals one by one to add(), which checks their order
// and bounds and gathers the coverage per bin, the rises of the coverage and the lengths of lone
// reads. readLength() then takes the given length or derives one from those figures, and
// countInto() divides the summed coverage by it. The calls must come in that order, as
// readCoverage() makes them, since the later two use only what add() left in the members.
struct CoverageTrack::Interval {
  std::string_view chromosome;
  int64_t start = 0;
  int64_t end = 0;
  int64_t value = 0;  // checked whole and non-negative by the format's reader
  int64_t line = 0;   // of a bedGraph; 0 for a bigWig

  std::string where() const { return shown(chromosome) + ":" + std::to_string(start) + "-" + std::to_string(end); }
};

namespace {

const char* const Sorting = "sort it first: sort -k1,1 -k2,2n";
// A lone-read length holds at least this many lone reads (and a fifth of them).
constexpr int64_t MinimalLoneReads = 5;
// Below this many intervals, bounds on a common grid may be chance.
constexpr int64_t GridNoteIntervals = 1000;
// Coverage beyond this is no pile-up of reads (and keeps a bin's sum in 64 bits).
constexpr double HighestCoverage = 1e10;
// A chromosome's summed coverage, which may pass 2^63 before it is halved.
__extension__ using WideSum = __int128;

// Compares the first four bytes, put together in either byte order, with the bigWig magic number.
// A file that cannot be opened or is shorter than four bytes gives false, so read() hands it to
// the bedGraph reader.
bool isBigWig(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::array<unsigned char, 4> magic{};
  if (!file.read(reinterpret_cast<char*>(magic.data()), magic.size())) return false;
  const uint32_t little = uint32_t{magic[0]} | uint32_t{magic[1]} << 8 | uint32_t{magic[2]} << 16 | uint32_t{magic[3]} << 24;
  const uint32_t big = uint32_t{magic[3]} | uint32_t{magic[2]} << 8 | uint32_t{magic[1]} << 16 | uint32_t{magic[0]} << 24;
  return little == BIGWIG_MAGIC || big == BIGWIG_MAGIC;
}

Refusal refusalAt(const std::string& name, int64_t line, const std::string& what) {
  return line > 0 ? Refusal::atLine(name, line, what) : Refusal::about(name, what);
}

// libBigWig tells its errors on standard error as well as in its results:
// while it reads, standard error goes to /dev/null, so that a refusal is the
// run's one line.
class QuietStandardError {
 public:
  // The flush comes before the switch, so that text already buffered still reaches the real
  // standard error. If dup fails, saved_ stays -1 and nothing is redirected, as there would be no
  // way back.
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  // Flushes while the descriptor still points to /dev/null, so that text the library left in the
  // buffer is dropped there and does not appear once the real one is back.
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// Lets a unique_ptr own the file, so that it is closed on every way out of readBigWig, refusals
// included.
struct BigWigClose {
  void operator()(bigWigFile_t* file) const { bwClose(file); }
};
struct IteratorDestroy {
  void operator()(bwOverlapIterator_t* iterator) const { bwIteratorDestroy(iterator); }
};

}  // namespace

// Keeps a reference, so the list must outlive the track. choose() must have run on the list with
// this same bin size, because add() sizes the bins by Chromosome::bins and indexes them by
// binSize_. Both vectors have an entry for each listed chromosome, chosen or not, so that a list
// index fits them directly.
CoverageTrack::CoverageTrack(const ChromosomeList& chromosomes, int32_t binSize)
    : chromosomes_(chromosomes), binSize_(binSize), mass_(chromosomes.all().size()), passed_(chromosomes.all().size()) {}

// Counts the run just ended if it is a lone read: a run of value 1 over 100-150 with gaps on both
// sides adds one to length 50, while one that touches a run of value 2 adds nothing. It reads the
// run fields, so it must be called before they are set to the next run.
void CoverageTrack::closeRun(bool coveredAfter) {
  if (runValue_ == 1 && !coveredBefore_ && !coveredAfter) ++loneLengths_[runEnd_ - runStart_];
}

// Takes one interval in track order. The checks come first and hold for chromosomes not chosen
// too; only then do the grid, the rises, the runs and the bins change, and only for chosen ones.
void CoverageTrack::add(const Interval& interval) {
  auto refuse = [&](const std::string& what) { return refusalAt(name_, interval.line, what); };
  auto before = [&] {
    return shown(chromosomes_.all()[static_cast<size_t>(chromosome_)].name) + ":" + std::to_string(lastStart_) + "-" +
           std::to_string(lastEnd_) + (lastLine_ > 0 ? " at line " + std::to_string(lastLine_) : "");
  };
  if (interval.end <= interval.start) throw refuse("interval " + interval.where() + " is empty");
  // Intervals come in runs on one chromosome: its name is looked up once a run.
  const int32_t index = chromosome_ >= 0 && chromosomes_.all()[static_cast<size_t>(chromosome_)].name == interval.chromosome
                            ? chromosome_
                            : chromosomes_.find(interval.chromosome);
  // This must come before the index is used as a subscript, as find gives -1 for a name not
  // listed.
  if (index < 0)
    throw refuse("chromosome " + shown(interval.chromosome) + " is not in " + shown(chromosomes_.source()));
  ++tally_.seen;
  // On a change of chromosome the open run ends with nothing after it, and the chromosome is
  // marked as passed. Intervals on chr1, chr2 and chr1 again are thus refused at the third, even
  // if their positions rise.
  if (index != chromosome_) {
    if (chromosome_ >= 0) {
      closeRun(false);
      passed_[static_cast<size_t>(chromosome_)] = true;
    }
    if (passed_[static_cast<size_t>(index)])
      throw refuse("not sorted by position: intervals on " + shown(interval.chromosome) + " come again after " +
                   before() + " (" + Sorting + ")");
    chromosome_ = index;
    // Positions start anew on each chromosome, so the last bounds and the run go back to zero;
    // otherwise the first interval here would be compared with the end of the chromosome before.
    lastStart_ = lastEnd_ = lastLine_ = 0;
    runStart_ = runEnd_ = runValue_ = 0;
    coveredBefore_ = false;
  } else if (interval.start < lastStart_) {
    // After 100-200, an interval 50-80 is out of order and is refused here, while 150-250 is in
    // order but overlaps and is refused by the next branch. One that starts at 200 passes both.
    throw refuse("not sorted by position: interval " + interval.where() + " follows " + before() + " (" + Sorting + ")");
  } else if (interval.start < lastEnd_) {
    throw refuse("interval " + interval.where() + " overlaps " + before() +
                 ": a coverage track gives each position one value");
  }
  const Chromosome& chromosome = chromosomes_.all()[static_cast<size_t>(index)];
  if (interval.end > chromosome.length)
    throw refuse("interval " + interval.where() + " is past the end of " + shown(chromosome.name) + " (" +
                 std::to_string(chromosome.length) + " bp)");
  // Set before the test for chosen chromosomes, so that the order is checked on skipped ones as
  // well.
  lastStart_ = interval.start;
  lastEnd_ = interval.end;
  lastLine_ = interval.line;
  if (!chromosomes_.chosen(index)) {
    tally_.drop(DropReason::OtherChromosome);
    return;
  }
  ++tally_.kept;
  // The gcd starts at 0, and gcd(0, x) is x, so the first nonzero bound sets it. An end at the
  // chromosome's end is left out, because the last bin of a binned track is cut short there and
  // would spoil the grid.
  grid_ = std::gcd(grid_, interval.start);
  if (interval.end != chromosome.length) grid_ = std::gcd(grid_, interval.end);

  // Only an increase over the coverage that touches this interval counts as a rise. Values 1, 3, 2
  // on adjoining intervals add 1, then 2, then nothing; after a gap the full value counts again.
  const int64_t below = interval.start == runEnd_ ? runValue_ : 0;  // the coverage right before it
  if (interval.value > below && __builtin_add_overflow(rises_, interval.value - below, &rises_))
    throw refuse("the coverage rises beyond 2^63 in all: no pile-up of reads");
  // Neighbours of one value are one run: a lone read may come in pieces.
  if (interval.start == runEnd_ && interval.value == runValue_) {
    runEnd_ = interval.end;
  } else {
    // closeRun and coveredBefore_ both need the old run, so they come before the run fields are
    // overwritten.
    closeRun(interval.start == runEnd_ && interval.value > 0);
    coveredBefore_ = interval.start == runEnd_ && runValue_ > 0;
    runStart_ = interval.start;
    runEnd_ = interval.end;
    runValue_ = interval.value;
  }

  // An interval of value 0 has taken part in the order, grid and run checks but adds no mass. The
  // bins are made at the first positive value, so an empty vector means a chromosome without
  // coverage, which countInto skips.
  if (interval.value == 0) return;
  std::vector<int64_t>& mass = mass_[static_cast<size_t>(index)];
  if (mass.empty()) mass.assign(static_cast<size_t>(chromosome.bins), 0);
  // Splits the interval at the bin edges. With bins of 100, 150-320 at value 2 adds 2 x 50 = 100
  // to bin 1, 200 to bin 2 and 2 x 20 = 40 to bin 3.
  for (int64_t bin = interval.start / binSize_; bin * binSize_ < interval.end; ++bin) {
    const int64_t first = std::max(interval.start, bin * binSize_);
    const int64_t last = std::min(interval.end, (bin + 1) * binSize_);
    int64_t& sum = mass[static_cast<size_t>(bin)];
    int64_t part = 0;
    if (__builtin_mul_overflow(interval.value, last - first, &part) || __builtin_add_overflow(sum, part, &sum))
      throw refuse("the coverage of bin " + std::to_string(bin) + " of " + shown(chromosome.name) +
                   " sums beyond 2^63: no pile-up of reads");
  }
}

// A bigWig's intervals, chromosome by chromosome as its list holds them.
void CoverageTrack::readBigWig(const std::string& name) {
  // Declared first and so destroyed last, after the file is closed. A refusal thrown from here
  // also restores standard error on its way out, before a caller can print it.
  const QuietStandardError quiet;
  bwInit(1 << 17);
  const std::unique_ptr<bigWigFile_t, BigWigClose> file(bwOpen(name.c_str(), nullptr, "r"));
  if (!file || !file->cl || !file->hdr) throw Refusal::about(name, "cannot be read as a bigWig (damaged or truncated)");
  uint64_t bases = 0;  // covered by the intervals read, for the header's count
  for (int64_t k = 0; k < file->cl->nKeys; ++k) {
    const char* chrom = file->cl->chrom[k];
    const int32_t index = chromosomes_.find(chrom);
    // A chromosome missing from the list passes here and is refused by add() only if it has
    // intervals. A length that differs points to another assembly, where positions would not
    // match.
    if (index >= 0 && chromosomes_.all()[static_cast<size_t>(index)].length != file->cl->len[k])
      throw Refusal::about(name, "chromosome " + shown(chrom) + " is " + std::to_string(file->cl->len[k]) +
                                     " bp long here and " +
                                     std::to_string(chromosomes_.all()[static_cast<size_t>(index)].length) +
                                     " bp in " + shown(chromosomes_.source()));
    // Fetches the intervals 64 blocks at a time, so that a whole chromosome need not be in memory
    // at once.
    std::unique_ptr<bwOverlapIterator_t, IteratorDestroy> iterator(
        bwOverlappingIntervalsIterator(file.get(), chrom, 0, file->cl->len[k], 64));
    if (!iterator) throw Refusal::about(name, "the intervals of " + shown(chrom) + " cannot be read");
    while (iterator->data != nullptr) {
      const bwOverlappingIntervals_t& found = *iterator->intervals;
      for (uint32_t i = 0; i < found.l; ++i) {
        Interval interval{chrom, found.start[i], found.end[i], 0, 0};
        // Counts every interval, also those add() skips as not chosen, because the header's figure
        // is for the whole file.
        bases += found.end[i] - found.start[i];
        const double value = found.value[i];
        if (!std::isfinite(value) || value < 0 || value != std::floor(value) || value > HighestCoverage)
          throw Refusal::about(name, "interval " + interval.where() + ": coverage " + formatNumber(value) +
                                         (value < 0 ? " is negative"
                                          : std::isfinite(value) && value == std::floor(value)
                                              ? " is beyond 10^10"
                                              : " is not a whole number of reads (a normalised or averaged track: "
                                                "make it per base from the reads, without normalisation)"));
        interval.value = static_cast<int64_t>(value);
        add(interval);
      }
      bwIteratorNext(iterator.get());
    }
  }
  // A block that cannot be decoded ends its chromosome's intervals as the
  // last block would: the header's count of the bases covered tells them apart.
  if (file->hdr->summaryOffset != 0 && bases != file->hdr->nBasesCovered)
    throw Refusal::about(name, "damaged bigWig: its intervals cover " + std::to_string(bases) + " bases, its header " +
                                   std::to_string(file->hdr->nBasesCovered));
}

// A bedGraph's lines, each an interval of one coverage.
void CoverageTrack::readBedGraph(const std::string& name) {
  BedGraphLines lines(name, "coverage");
  BedGraphLine line;
  while (lines.next(line)) {
    const std::string_view text = line.value;
    const int64_t number = line.number;
    Decimal value;
    const DecimalReading reading = readDecimal(text, &value);
    // wholeValue judges the value and not its spelling, so "3.0" and "1e3" pass as 3 and 1000.
    // Text too precise to hold has no whole value and ends at the last refusal below.
    const std::optional<int64_t> whole = reading == DecimalReading::Number ? wholeValue(value) : std::nullopt;
    if (reading == DecimalReading::NotANumber)
      throw Refusal::atLine(name, number, "coverage " + shown(text) + " is not a number");
    if (reading == DecimalReading::TooLarge || (whole && *whole > HighestCoverage))
      throw Refusal::atLine(name, number, "coverage " + shown(text) + " is beyond 10^10");
    // A minus sign is accepted on zero alone: "-0" reads as 0, while "-0.5" and "-3" are refused.
    if (text.starts_with('-') && !(whole && *whole == 0))
      throw Refusal::atLine(name, number, "coverage " + shown(text) + " is negative");
    if (!whole)
      throw Refusal::atLine(name, number,
                            "coverage " + shown(text) +
                                " is not a whole number of reads (a normalised or averaged track: make it per base "
                                "from the reads, as bedtools genomecov -bg does)");
    add({line.chromosome, line.start, line.end, *whole, number});
  }
}

ReadTally CoverageTrack::read(const std::string& name) {
  name_ = name;
  tally_ = ReadTally();
  rises_ = 0;
  grid_ = 0;
  chromosome_ = -1;
  if (isBigWig(name)) {
    readBigWig(name);
  } else {
    readBedGraph(name);
  }
  // No interval follows to end the last run, so it is closed here; a lone read at the end of the
  // track would otherwise go uncounted.
  if (chromosome_ >= 0) closeRun(false);
  if (tally_.kept >= GridNoteIntervals && grid_ > 1)
    note("tesselbin", shown(name) + ": every interval starts and ends on a multiple of " + std::to_string(grid_) +
                          " bp: a track of " + std::to_string(grid_) +
                          " bp bins holds reads per bin, not coverage per base (bamCoverage: give --binSize 1)");
  return tally_;
}

ReadLength CoverageTrack::readLength(std::optional<int32_t> given) const {
  ReadLength length;
  for (const auto& [runLength, reads] : loneLengths_) {
    length.loneReads += reads;
    if (reads > length.loneReadsOfLength) {  // ties to the shorter: the map runs from it
      length.loneReadsOfLength = reads;
      length.length = static_cast<int32_t>(std::min<int64_t>(runLength, INT32_MAX));
    }
  }
  // Sets the length and looks up how many lone reads have it, so that the figures returned agree
  // with the length used and not with the most common one.
  const auto ofLength = [&](int32_t chosen) {
    length.length = chosen;
    const auto found = loneLengths_.find(chosen);
    length.loneReadsOfLength = found == loneLengths_.end() ? 0 : found->second;
    return length;
  };
  if (given) {
    length.source = "given";
    return ofLength(*given);
  }
  length.source = "estimated";
  // A fifth is tested without division: 6 of 30 lone reads pass (5 x 6 = 30), 6 of 31 do not. A
  // most common length above MaximalReadLength falls through to the estimate by rises.
  if (length.loneReadsOfLength >= MinimalLoneReads && 5 * length.loneReadsOfLength >= length.loneReads &&
      length.length <= MaximalReadLength)
    return length;
  // Any positive coverage on a chosen chromosome has a first rise, so zero rises means no
  // coverage, and the division below needs a nonzero divisor.
  if (rises_ == 0) throw Refusal::about(name_, "no coverage to estimate the read length from: give --read-length N");
  WideSum mass = 0;
  for (const std::vector<int64_t>& bins : mass_)
    for (const int64_t sum : bins) mass += sum;
  // A mass of 1000 over 8 rises gives 125; a mass of 5 over 2 rises gives (10 + 2) / 4 = 3, as 2.5
  // is rounded up.
  const WideSum overRises = (2 * mass + rises_) / (2 * WideSum{rises_});  // rounded, halves up
  if (overRises < 1 || overRises > MaximalReadLength)
    throw Refusal::about(name_, "the coverage over its rises, " + std::to_string(static_cast<int64_t>(overRises)) +
                                    " bp, is no read length: give --read-length N");
  const std::string lone = length.loneReads == 0 ? "no lone read"
                           : "the most common lone read, " + std::to_string(length.length) + " bp, is " +
                                 std::to_string(length.loneReadsOfLength) + " of " + std::to_string(length.loneReads);
  length.source = "rises";
  note("tesselbin", shown(name_) + ": no clear read length from lone reads (" + lone + ", " +
                        std::to_string(MinimalLoneReads) + " and a fifth needed): " + std::to_string(static_cast<int64_t>(overRises)) +
                        " bp from the coverage over its rises (give --read-length N to set it)");
  return ofLength(static_cast<int32_t>(overRises));
}

// readLength is the divisor and must be at least 1. The mass runs on across the bins instead of
// being rounded in each, so the parts of a read on two sides of an edge add up to one read.
void CoverageTrack::countInto(ReadCounts& counts, int32_t readLength) const {
  const WideSum twice = 2 * WideSum{readLength};
  for (const int32_t index : chromosomes_.chosenIndices()) {
    const std::vector<int64_t>& mass = mass_[static_cast<size_t>(index)];
    if (mass.empty()) continue;
    std::vector<uint32_t> bins(mass.size(), 0);
    WideSum cumulative = 0;
    int64_t before = 0;  // the reads counted up to the bin's start
    for (size_t bin = 0; bin < mass.size(); ++bin) {
      // With L = 100 and bins of 100, a lone read at 70-170 leaves a mass of 30 after bin 0, (60 +
      // 99) / 200 = 0 reads, and 100 after bin 1, 299 / 200 = 1, so it counts in bin 1, where its
      // centre 120 lies. The -1 keeps a mass of exactly 50 at 0 reads: a centre right on an edge
      // belongs to the bin after it.
      cumulative += mass[bin];
      // The k-th read lies before the edge once the mass passes (k - 1/2) L.
      const int64_t reads = static_cast<int64_t>((2 * cumulative + readLength - 1) / twice);
      bins[bin] = static_cast<uint32_t>(std::min<int64_t>(reads - before, UINT32_MAX));  // refused when written
      before = reads;
    }
    counts.take(index, std::move(bins));
  }
}

// The length has to be settled before the counts are made, since ReadCounts is built with it. The
// total is summed from the finished bins, so it agrees with the counts and not with the tally,
// whose records are intervals.
CoverageReads readCoverage(const std::string& name, const ChromosomeList& chromosomes, int32_t binSize,
                           std::optional<int32_t> readLength, const Exclusions& none) {
  CoverageTrack track(chromosomes, binSize);
  const ReadTally tally = track.read(name);
  const ReadLength length = track.readLength(readLength);
  CoverageReads found{tally, length, ReadCounts(chromosomes, binSize, length.length, none), 0};
  track.countInto(found.counts, length.length);
  for (const int32_t index : chromosomes.chosenIndices())
    for (const uint32_t count : found.counts.of(index)) found.reads += count;
  return found;
}

}  // namespace tessel
