// Reading a chromosome of the domain model from a folder of tesselbin.
#include "domaininput.hpp"

#include "console.hpp"
#include "domain.hpp"
#include "numbers.hpp"
#include "observations.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace tessel {

namespace {

// True only for a regular file, reached directly or through a symbolic link. A folder, a missing
// name and a failed stat all give false.
bool isFile(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool nonNegative(int32_t value) { return value >= 0; }
std::string negativeCount(int32_t value, int32_t bin) {
  return "Negative count " + std::to_string(value) + " at bin " + std::to_string(bin);
}
// Pairs the test for a count with the message for one that fails it; readCounts hands both to
// readData.
constexpr ValueRule Counts{&nonNegative, &negativeCount};

// Reads one file of counts into an array of the given number of bins. records may be null when the
// caller has no use for the number of records.
BinValueArray readCounts(const std::string& file, int32_t bins, int threads, int32_t* records) {
  Observations observations = readData(file, bins, Counts, {threads});
  // Taken before accepted() is called on the moved observations.
  if (records) *records = observations.count;
  return std::move(observations).accepted();
}

}  // namespace

// Gathers the excluded intervals by chromosome. Without the file, listed_ stays false and no bin
// is excluded; a file with no intervals still sets it, and of() then returns flags that are all 0.
ExcludedBins::ExcludedBins(const BinFolder& folder) : binSize_(folder.binSize) {
  const std::string name = folder.file(ExcludedFileName);
  if (!isFile(name)) return;
  listed_ = true;
  TextFile file(name);
  for (std::string_view line; file.next(line);) {
    line = withoutCarriageReturn(line);
    if (line.empty() || line.front() == '#') continue;
    std::string_view fields[3];
    Fields split(line);
    if (!split.next(fields[0]) || !split.next(fields[1]) || !split.next(fields[2]))
      throw Refusal::atLine(name, file.lineNumber(), "not a BED line of chromosome, start and end");
    const int32_t index = folder.chromosomes.find(fields[0]);
    const auto start = WholeNumber<int64_t, 0>::parse(fields[1]);
    const auto end = WholeNumber<int64_t, 0>::parse(fields[2]);
    // The end is exclusive, so an interval with start equal to end would cover nothing and is
    // refused.
    if (!start || !end || *end <= *start)
      throw Refusal::atLine(name, file.lineNumber(), "start and end are not whole numbers with start < end");
    // Skipped only after the numbers are checked, so a malformed line is refused even for such a
    // chromosome.
    if (index < 0) continue;  // a chromosome the folder does not bin
    intervals_[std::string(fields[0])].push_back({*start, *end});
  }
}

// Returns one flag a bin, 1 for excluded, or an empty vector when the folder has no file of
// excluded bins. Callers must test for empty before indexing.
std::vector<uint8_t> ExcludedBins::of(const Chromosome& chromosome) const {
  std::vector<uint8_t> missing;
  if (!listed_) return missing;
  missing.assign(static_cast<size_t>(chromosome.bins), 0);
  const auto found = intervals_.find(chromosome.name);
  if (found == intervals_.end()) return missing;
  for (const Interval& interval : found->second) {
    // A bin that an interval merely touches is excluded whole: start is rounded down and end up.
    // With bins of 200, the interval 150 to 401 gives first 0 and last 3, so bins 0, 1 and 2 are
    // flagged; 200 to 400 flags bin 1 alone. Capping last at the bin count keeps an interval that
    // runs past the chromosome within the vector.
    const int64_t first = interval.start / binSize_;
    const int64_t last = std::min<int64_t>((interval.end + binSize_ - 1) / binSize_, chromosome.bins);
    for (int64_t bin = first; bin < last; ++bin) missing[static_cast<size_t>(bin)] = 1;
  }
  return missing;
}

bool hasControlCounts(const BinFolder& folder, const Chromosome& chromosome) {
  return isFile(controlCountsFile(folder, chromosome));
}

// Reads the treatment's counts and flags first, since the level needs the flags and, without a
// control, the counts too. The control's counts serve only to form the level and are not returned.
DomainChromosome readDomainChromosome(const BinFolder& folder, const Chromosome& chromosome,
                                      const ExcludedBins& excluded, const DomainParameters& parameters, int threads) {
  DomainChromosome read;
  read.name = chromosome.name;
  read.counts = readCounts(folder.observationFile(chromosome), chromosome.bins, threads, &read.records);
  read.missing = excluded.of(chromosome);
  // Null tells the level functions that no bins are excluded.
  const uint8_t* missing = read.missing.empty() ? nullptr : read.missing.data();
  // The flags are 0 or 1, so their sum is the number of excluded bins.
  for (const uint8_t m : read.missing) read.missingBins += m;
  if (parameters.source == LevelSource::Control) {
    const std::string file = controlCountsFile(folder, chromosome);
    if (!hasControlCounts(folder, chromosome))
      throw Refusal::about(file, "missing: the parameters take the background from a control (tesselbin --control-counts "
                                 "writes this file)");
    const BinValueArray control = readCounts(file, chromosome.bins, threads, nullptr);
    read.level = controlLevel(control.data(), missing, chromosome.bins, parameters.windows());
  } else {
    read.level = treatmentLevel(read.counts.data(), missing, chromosome.bins, parameters.windows());
  }
  return read;
}

// Gives the mean count a bin over all of the folder's chromosomes together, so one value can scale
// the level of each chromosome. Excluded bins count neither in the sum nor in the number of bins,
// while bins without reads do count and lower the mean.
double meanOfSource(const BinFolder& folder, const ExcludedBins& excluded, LevelSource source, int threads) {
  double sum = 0;
  int64_t bins = 0;
  for (const Chromosome& chromosome : folder.chromosomes.all()) {
    const std::string file =
        source == LevelSource::Control ? controlCountsFile(folder, chromosome) : folder.observationFile(chromosome);
    if (source == LevelSource::Control && !isFile(file))
      throw Refusal::about(file, "missing: a control level needs the control's counts of every chromosome "
                                 "(tesselbin --control-counts)");
    const BinValueArray values = readCounts(file, chromosome.bins, threads, nullptr);
    const std::vector<uint8_t> missing = excluded.of(chromosome);
    for (int32_t i = 0; i < chromosome.bins; ++i) {
      if (!missing.empty() && missing[static_cast<size_t>(i)]) continue;
      sum += values[i];
      ++bins;
    }
  }
  // With no bin left to count, the result is 0 instead of a division by zero; readContrastInput
  // refuses such a folder.
  return bins > 0 ? sum / static_cast<double>(bins) : 0.0;
}

}  // namespace tessel
