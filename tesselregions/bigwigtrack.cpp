// bigWig output, written under a temporary name that is renamed when the file is
// complete and removed on every other way out, a refusal included.
#include "bigwigtrack.hpp"

#include "commandline.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "resultrecords.hpp"

#include <bigWig.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tessel {

namespace {

// The library's global state (its download buffer), for the run of the writer.
class BigWigLibrary {
 public:
  BigWigLibrary() : ready_(bwInit(size_t(1) << 17) == 0) {}
  ~BigWigLibrary() {
    if (ready_) bwCleanup();
  }
  BigWigLibrary(const BigWigLibrary&) = delete;
  BigWigLibrary& operator=(const BigWigLibrary&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_;
};

// A file that is removed when its owner ends, unless it was kept.
class PartialFile {
 public:
  explicit PartialFile(const std::string& finalName) : path_(finalName + ".partial-XXXXXX") {
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      path_.clear();
      return;
    }
    // mkstemp makes the file private; the finished file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
  }
  ~PartialFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool created() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  bool keepAs(const std::string& finalName) {
    if (std::rename(path_.c_str(), finalName.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
};

struct CloseBigWig {
  void operator()(bigWigFile_t* file) const { bwClose(file); }
};
using BigWigFile = std::unique_ptr<bigWigFile_t, CloseBigWig>;

// A refusal for what the library could not write.
Refusal unableToWrite(const std::string& name) { return Refusal("Unable to write bigWig file " + shown(name)); }

// The intervals of one chromosome, in bin order; false when the library fails.
bool addIntervals(bigWigFile_t* file, const ChromosomeTrack& track, const std::vector<ResultRecord>& records,
                  int32_t binSize) {
  const size_t count = records.size();
  std::vector<uint32_t> starts(count), ends(count);
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i) {
    const int64_t start = records[i].bin * binSize;
    starts[i] = static_cast<uint32_t>(start);
    ends[i] = static_cast<uint32_t>(std::min<int64_t>(start + binSize, track.length));
    values[i] = static_cast<float>(records[i].probability);
  }
  const char* chromosome = track.chromosome.c_str();
  if (bwAddIntervals(file, &chromosome, starts.data(), ends.data(), values.data(), 1) != 0) return false;
  // The library takes the count as 32 bits: the rest in slices that fit.
  constexpr size_t Slice = size_t(1) << 20;
  for (size_t at = 1; at < count; at += Slice) {
    const uint32_t n = static_cast<uint32_t>(std::min(Slice, count - at));
    if (bwAppendIntervals(file, starts.data() + at, ends.data() + at, values.data() + at, n) != 0)
      return false;
  }
  return true;
}

// The records of a chromosome's result file, every bin starting inside the chromosome.
std::vector<ResultRecord> recordsOf(const ChromosomeTrack& track, int32_t binSize) {
  std::vector<ResultRecord> records = readResultFile(track.resultFile);
  if (!records.empty() && records.back().bin * binSize >= track.length)
    throw Refusal("Bin " + formatNumber(records.back().bin) + " of result file " + shown(track.resultFile) +
                  " lies beyond the end of " + track.chromosome + " (" + formatNumber(int64_t{track.length}) +
                  " positions)");
  return records;
}

}  // namespace

namespace {

// The argument split at the one '=' whose left part is a listed chromosome.
ChromosomeResult splitAtListedChromosome(const std::string& argument, const std::unordered_set<std::string>& listed,
                                         const std::string& sizesFile) {
  std::vector<size_t> fits;
  for (size_t equals = argument.find('='); equals != std::string::npos; equals = argument.find('=', equals + 1))
    if (listed.contains(argument.substr(0, equals))) fits.push_back(equals);
  if (fits.size() > 1)
    throw Refusal("Ambiguous CHROM=RESULT \"" + shown(argument) + "\": more than one chromosome of sizes file " +
                  shown(sizesFile) + " fits");
  if (fits.empty()) {
    const std::string chromosome = argument.substr(0, argument.find('='));
    if (!isChromosomeName(chromosome)) throw Refusal(invalidChromosomeNameLine(chromosome));
    throw Refusal("Chromosome " + shown(chromosome) + " is not in sizes file " + shown(sizesFile));
  }
  return {argument.substr(0, fits[0]), argument.substr(fits[0] + 1)};
}

}  // namespace

std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<std::string>& arguments,
                                              const std::vector<ChromosomeSize>& sizes,
                                              const std::string& sizesFile) {
  std::unordered_set<std::string> listed;
  for (const ChromosomeSize& size : sizes) listed.insert(size.name);
  std::unordered_map<std::string, std::string> given;  // chromosome -> result file
  for (const std::string& argument : arguments) {
    ChromosomeResult pair = splitAtListedChromosome(argument, listed, sizesFile);
    if (!given.emplace(pair.chromosome, std::move(pair.resultFile)).second)
      throw Refusal("Chromosome " + shown(pair.chromosome) + " is given twice");
  }
  std::vector<ChromosomeTrack> tracks;
  for (const ChromosomeSize& size : sizes)
    if (const auto found = given.find(size.name); found != given.end())
      tracks.push_back({size.name, size.length, found->second});
  return tracks;
}

void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize) {
  BigWigLibrary library;
  PartialFile partial(name);
  if (!library.ready() || !partial.created()) throw unableToWrite(name);
  {
    BigWigFile file(bwOpen(partial.path().c_str(), nullptr, "w"));
    if (!file || bwCreateHdr(file.get(), 10) != 0) throw unableToWrite(name);

    std::vector<const char*> names;
    std::vector<uint32_t> lengths;
    for (const ChromosomeTrack& track : tracks) {
      names.push_back(track.chromosome.c_str());
      lengths.push_back(track.length);
    }
    // The list copies the names; the file owns the list and frees it on close.
    file->cl = bwCreateChromList(names.data(), lengths.data(), static_cast<int64_t>(tracks.size()));
    if (file->cl == nullptr || bwWriteHdr(file.get()) != 0) throw unableToWrite(name);
    for (const ChromosomeTrack& track : tracks) {
      const std::vector<ResultRecord> records = recordsOf(track, binSize);
      if (!records.empty() && !addIntervals(file.get(), track, records, binSize)) throw unableToWrite(name);
    }
  }  // closing writes the last block, the zoom levels and the indices
  if (!partial.keepAs(name)) throw unableToWrite(name);
}

}  // namespace tessel
