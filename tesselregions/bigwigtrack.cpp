// bigWig output through libBigWig, into a file written whole.
#include "bigwigtrack.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultfile.hpp"
#include "wholefile.hpp"

#include <bigWig.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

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

struct CloseBigWig {
  void operator()(bigWigFile_t* file) const { bwClose(file); }
};
using BigWigFile = std::unique_ptr<bigWigFile_t, CloseBigWig>;

Refusal cannotWrite(const std::string& name) { return Refusal::about(name, "cannot be written (libBigWig failed)"); }

// The intervals of one chromosome, gathered a slice at a time as its result
// file is read and handed to the library in bin order.
class ChromosomeIntervals {
 public:
  ChromosomeIntervals(bigWigFile_t* file, const ChromosomeTrack& track, int32_t binSize, const std::string& output)
      : file_(file), track_(track), binSize_(binSize), output_(output) {}

  void add(const ResultRecord& record) {
    const int64_t start = record.bin * binSize_;
    if (start >= track_.length)
      throw Refusal::about(track_.resultFile, "bin " + formatNumber(record.bin) + " lies beyond the end of " +
                                                 shown(track_.chromosome) + " (" +
                                                 formatNumber(int64_t{track_.length}) + " positions)");
    starts_.push_back(static_cast<uint32_t>(start));
    ends_.push_back(static_cast<uint32_t>(std::min<int64_t>(start + binSize_, track_.length)));
    values_.push_back(static_cast<float>(record.probability));
    if (starts_.size() == Slice) flush();
  }

  void flush() {
    if (starts_.empty()) return;
    const auto n = static_cast<uint32_t>(starts_.size());
    const char* chromosome = track_.chromosome.c_str();
    // The first interval of a chromosome names it; the rest follow it.
    const int status = begun_ ? bwAppendIntervals(file_, starts_.data(), ends_.data(), values_.data(), n)
                              : bwAddIntervals(file_, &chromosome, starts_.data(), ends_.data(), values_.data(), 1) ||
                                    (n > 1 && bwAppendIntervals(file_, starts_.data() + 1, ends_.data() + 1,
                                                                values_.data() + 1, n - 1));
    if (status != 0) throw cannotWrite(output_);
    begun_ = true;
    starts_.clear();
    ends_.clear();
    values_.clear();
  }

 private:
  static constexpr size_t Slice = size_t(1) << 16;
  bigWigFile_t* file_;
  const ChromosomeTrack& track_;
  int32_t binSize_;
  const std::string& output_;
  std::vector<uint32_t> starts_, ends_;
  std::vector<float> values_;
  bool begun_ = false;
};

// The argument split at the one '=' whose left part is a listed chromosome.
ChromosomeResult splitAtListedChromosome(const std::string& argument, const ChromosomeList& sizes) {
  std::vector<size_t> fits;
  for (size_t equals = argument.find('='); equals != std::string::npos; equals = argument.find('=', equals + 1))
    if (sizes.find(std::string_view(argument).substr(0, equals)) >= 0) fits.push_back(equals);
  if (fits.size() > 1)
    throw Refusal::about(sizes.source(), "more than one chromosome fits CHROM=RESULT '" + shown(argument) + "'");
  if (fits.empty()) {
    const std::string chromosome = argument.substr(0, argument.find('='));
    if (const char* problem = chromosomeNameProblem(chromosome))
      throw Refusal("chromosome name '" + shown(chromosome) + "' " + problem);
    throw Refusal::about(sizes.source(), "chromosome " + shown(chromosome) + " is not listed");
  }
  return {argument.substr(0, fits[0]), argument.substr(fits[0] + 1)};
}

}  // namespace

std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<std::string>& arguments, const ChromosomeList& sizes) {
  std::unordered_map<std::string, std::string> given;  // chromosome -> result file
  for (const std::string& argument : arguments) {
    ChromosomeResult pair = splitAtListedChromosome(argument, sizes);
    if (!given.emplace(pair.chromosome, std::move(pair.resultFile)).second)
      throw Refusal("chromosome " + shown(pair.chromosome) + " is given twice");
  }
  std::vector<ChromosomeTrack> tracks;
  for (const Chromosome& chromosome : sizes.all()) {
    const auto found = given.find(chromosome.name);
    if (found == given.end()) continue;
    if (chromosome.length > std::numeric_limits<uint32_t>::max())
      throw Refusal::about(sizes.source(), "chromosome " + shown(chromosome.name) + " is longer than bigWig's " +
                                               "4294967295 positions");
    tracks.push_back({chromosome.name, static_cast<uint32_t>(chromosome.length), found->second});
  }
  return tracks;
}

void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize) {
  BigWigLibrary library;
  if (!library.ready()) throw cannotWrite(name);
  WholeFile whole(name);
  // A bigWig is written with seeks: never straight into a device or a pipe.
  if (whole.writesDirectly()) throw Refusal::about(name, "cannot be written (a bigWig needs a regular file)");
  {
    BigWigFile file(bwOpen(whole.temporaryName().c_str(), nullptr, "w"));
    if (!file || bwCreateHdr(file.get(), 10) != 0) throw cannotWrite(name);

    std::vector<const char*> names;
    std::vector<uint32_t> lengths;
    for (const ChromosomeTrack& track : tracks) {
      names.push_back(track.chromosome.c_str());
      lengths.push_back(track.length);
    }
    // The list copies the names; the file owns the list and frees it on close.
    file->cl = bwCreateChromList(names.data(), lengths.data(), static_cast<int64_t>(tracks.size()));
    if (file->cl == nullptr || bwWriteHdr(file.get()) != 0) throw cannotWrite(name);
    for (const ChromosomeTrack& track : tracks) {
      ChromosomeIntervals intervals(file.get(), track, binSize, name);
      forEachResultRecord(track.resultFile, [&intervals](const ResultRecord& record) { intervals.add(record); });
      intervals.flush();
    }
  }  // closing writes the last block, the zoom levels and the indices
  whole.commit();
}

}  // namespace tessel
