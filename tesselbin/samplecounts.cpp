// Counting the samples' files, indexed BAMs in stretches of chromosomes.
#include "samplecounts.hpp"

#include "alignments.hpp"
#include "console.hpp"
#include "progress.hpp"
#include "readpasses.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>

namespace tessel {

namespace {

// The treatment's files and the control's, read side by side when there are
// threads for both, each side with half of the decompression threads. The
// control's progress stays quiet (one progress line on a terminal); the notes
// and a refusal come as one pass after the other would give them, the
// treatment's first.
FileTallies sideBySide(const SampleFiles& files, const ReadOptions& reads, bool quiet, const ChromosomeList& chromosomes,
                       ReadCounts& treatment, ReadCounts& control) {
  const bool together = !files.control.empty() && reads.threads >= 2;
  ReadOptions treatmentReads = reads, controlReads = reads;
  if (together) {
    treatmentReads.threads = reads.threads / 2;
    controlReads.threads = reads.threads - reads.threads / 2;
  }
  FileTallies tallies;
  std::exception_ptr failed[2];
  const auto side = [&](int64_t which) {
    try {
      if (which == 0) {
        for (const std::string& file : files.treatment)
          tallies.treatment.emplace_back(file, countFile(file, treatmentReads, quiet, chromosomes, treatment));
      } else {
        for (const std::string& file : files.control)
          tallies.control.emplace_back(file, countFile(file, controlReads, quiet || together, chromosomes, control));
      }
    } catch (...) {
      failed[which] = std::current_exception();
    }
  };
  forEachPart(together ? 2 : 1, 2, side);
  for (const auto& [side, failure] : {std::pair{&tallies.treatment, failed[0]}, std::pair{&tallies.control, failed[1]}}) {
    for (const auto& [file, tally] : *side) tellReadsPastEnd(file, tally);
    if (failure) std::rethrow_exception(failure);
  }
  return tallies;
}

// Stretches of about this share of all the records to count, so that the
// threads finish about together.
constexpr int64_t StretchesPerThread = 4;

struct File {
  std::string name;
  bool treatment = false;
  std::optional<AlignmentReader::IndexCounts> index;  // none: read whole
  std::vector<int64_t> recordsBefore;                 // by header tid, and the unplaced last
};

// A file read whole, a stretch of header chromosomes (firstTid to lastTid) of
// an indexed one, or its records without a chromosome.
struct Stretch {
  size_t file = 0;
  int firstTid = 0;
  int lastTid = 0;
  int64_t records = 0;  // the index's count; the largest for a whole file
  bool whole = false;
  bool unplaced = false;
};

// A stretch's kept reads while the fragment length is not yet known: each
// 5' end and strand, and where each chromosome's reads begin.
struct HeldReads {
  std::vector<uint64_t> ends;  // 5' end x 2, + 1 for a reverse read
  std::vector<std::pair<size_t, int32_t>> chromosomes;  // (first read, chromosome)

  void hold(const PlacedRead& read) {
    if (chromosomes.empty() || chromosomes.back().second != read.chromosome)
      chromosomes.emplace_back(ends.size(), read.chromosome);
    ends.push_back(static_cast<uint64_t>(read.fivePrimeEnd()) << 1 | (read.reverse ? 1 : 0));
  }
  // Counts them; the reads excluded.
  int64_t countInto(ReadCounts& counts) {
    int64_t excluded = 0;
    for (size_t run = 0; run < chromosomes.size(); ++run) {
      const size_t end = run + 1 < chromosomes.size() ? chromosomes[run + 1].first : ends.size();
      PlacedRead read;
      read.chromosome = chromosomes[run].second;
      for (size_t k = chromosomes[run].first; k < end; ++k) {
        read.start = static_cast<int64_t>(ends[k] >> 1);
        read.end = read.start + 1;
        read.reverse = (ends[k] & 1) != 0;
        excluded += !counts.add(read);
      }
    }
    ends = {};
    chromosomes = {};
    return excluded;
  }
};

// What a stretch found.
struct Found {
  std::optional<ReadCounts> counts;  // none while its reads are held
  HeldReads held;
  ReadTally tally;
  int64_t excluded = 0;
  bool asIndexed = true;  // every chromosome's records as many as the index counts
  std::exception_ptr failure;
};

void addTally(ReadTally& into, const ReadTally& more) {
  into.seen += more.seen;
  into.kept += more.kept;
  for (size_t k = 0; k < into.dropped.size(); ++k) into.dropped[k] += more.dropped[k];
  if (into.firstPastEnd.empty()) into.firstPastEnd = more.firstPastEnd;
}

// The files, each with its index's counts where it can be read in stretches.
std::vector<File> filesOf(const SampleFiles& given, const ReadOptions& reads) {
  std::vector<File> files;
  for (const bool treatment : {true, false}) {
    for (const std::string& name : treatment ? given.treatment : given.control) {
      File file{name, treatment, std::nullopt, {}};
      if (!reads.bed) {
        // A file that cannot be opened is read whole, where its refusal comes
        // in its turn.
        try {
          ReadOptions single = reads;
          single.threads = 1;
          AlignmentReader reader(name, single);
          file.index = reader.indexCounts();
        } catch (const Refusal&) {
        }
      }
      if (file.index) {
        int64_t before = 0;
        for (const int64_t records : file.index->records) {
          file.recordsBefore.push_back(before);
          before += records;
        }
        file.recordsBefore.push_back(before);
      }
      files.push_back(std::move(file));
    }
  }
  return files;
}

// Every file's stretches, the longest first (files read whole before all).
std::vector<Stretch> stretchesOf(const std::vector<File>& files, int threads) {
  int64_t total = 0;
  for (const File& file : files)
    if (file.index) total = std::accumulate(file.index->records.begin(), file.index->records.end(), total);
  const int64_t target = std::max<int64_t>(1, total / (int64_t{threads} * StretchesPerThread));
  std::vector<Stretch> stretches;
  for (size_t f = 0; f < files.size(); ++f) {
    const File& file = files[f];
    if (!file.index) {
      stretches.push_back({f, 0, 0, INT64_MAX, true, false});
      continue;
    }
    const std::vector<int64_t>& records = file.index->records;
    for (int tid = 0; tid < static_cast<int>(records.size());) {
      // A stretch begins at a chromosome with records: the index finds its first.
      if (records[static_cast<size_t>(tid)] == 0) {
        ++tid;
        continue;
      }
      Stretch stretch{f, tid, tid, 0, false, false};
      for (; tid < static_cast<int>(records.size()) && (stretch.records == 0 || stretch.records + records[static_cast<size_t>(tid)] <= target); ++tid) {
        stretch.lastTid = tid;
        stretch.records += records[static_cast<size_t>(tid)];
      }
      if (stretch.records > 0) stretches.push_back(stretch);
    }
    if (file.index->unplaced > 0) stretches.push_back({f, 0, 0, file.index->unplaced, false, true});
  }
  std::stable_sort(stretches.begin(), stretches.end(),
                   [](const Stretch& a, const Stretch& b) { return a.records > b.records; });
  return stretches;
}

// The readers of one thread at a time: one a file, kept from stretch to stretch.
struct Readers {
  std::vector<std::unique_ptr<AlignmentReader>> of;
};

}  // namespace

SampleCounts countSampleFiles(const SampleFiles& given, const ReadOptions& reads, bool quiet,
                              const ChromosomeList& chromosomes, int32_t binSize, const Exclusions& exclusions,
                              std::optional<int32_t> givenFragmentLength) {
  const auto countsOf = [&](const FragmentLength& fragment) {
    return SampleCounts{fragment, ReadCounts(chromosomes, binSize, fragment.length, exclusions),
                        ReadCounts(chromosomes, binSize, fragment.length, exclusions), {}};
  };
  const bool estimated = !reads.paired && !givenFragmentLength;
  const auto estimateFirst = [&] {
    return fragmentLengthOf(givenFragmentLength, given.treatment.front(), reads, quiet, chromosomes);
  };
  const auto wholeFiles = [&] {
    SampleCounts counted = countsOf(estimateFirst());
    counted.tallies = sideBySide(given, reads, quiet, chromosomes, counted.treatment, counted.control);
    return counted;
  };
  if (reads.bed || reads.threads < 2) return wholeFiles();
  const std::vector<File> files = filesOf(given, reads);
  if (std::none_of(files.begin(), files.end(), [](const File& file) { return file.index.has_value(); }))
    return wholeFiles();
  const bool allIndexed = std::all_of(files.begin(), files.end(), [](const File& file) { return file.index.has_value(); });

  ReadOptions single = reads;
  single.threads = 1;  // each stretch's reader decompresses on its own thread
  // The fragment length: known at once, or estimated before the counting
  // (a file read whole counts at once), or beside it by the first task.
  std::optional<SampleCounts> known;
  if (!estimated || !allIndexed) known.emplace(countsOf(estimateFirst()));
  std::optional<FragmentLength> fragment = known ? std::optional(known->fragment) : std::nullopt;
  std::atomic<bool> settled{known.has_value()};  // fragment is known, or its estimate failed
  std::exception_ptr estimateFailed;

  const std::vector<Stretch> stretches = stretchesOf(files, reads.threads);
  std::vector<Found> found(stretches.size());
  const int64_t first = known ? 0 : 1;  // the estimate's task before the stretches

  // A set of readers for each thread at work, taken for a stretch and given back.
  std::vector<Readers> readerSets(static_cast<size_t>(reads.threads));
  for (Readers& set : readerSets) set.of.resize(files.size());
  std::vector<Readers*> idle;
  for (Readers& set : readerSets) idle.push_back(&set);
  std::mutex idleLock;

  std::string counted;
  for (const File& file : files) counted += (counted.empty() ? "" : ", ") + shown(file.name);
  Progress progress("tesselbin", quiet);
  progress.step("counting the reads of " + counted);
  std::atomic<int64_t> readsCounted{0};
  std::mutex progressLock;
  const auto tell = [&](int64_t more) {
    const int64_t now = readsCounted.fetch_add(more) + more;
    if (progressLock.try_lock()) {
      progress.done(now, "reads", 0);
      progressLock.unlock();
    }
  };
  const auto newCounts = [&] { return ReadCounts(chromosomes, binSize, fragment->length, exclusions); };

  forEachPart(reads.threads, first + static_cast<int64_t>(stretches.size()), [&](int64_t part) {
    if (part < first) {
      try {
        fragment = fragmentLengthOf(std::nullopt, given.treatment.front(), single, true, chromosomes);
      } catch (...) {
        estimateFailed = std::current_exception();
      }
      settled.store(true, std::memory_order_release);
      return;
    }
    const size_t k = static_cast<size_t>(part - first);
    const Stretch& stretch = stretches[k];
    const File& file = files[stretch.file];
    Found& result = found[k];
    Readers* set;
    {
      const std::lock_guard<std::mutex> hold(idleLock);
      set = idle.back();
      idle.pop_back();
    }
    std::unique_ptr<AlignmentReader>& reader = set->of[stretch.file];
    try {
      // Counted on this thread's stack: the results of the stretches at work
      // beside it lie next to this one's.
      std::optional<ReadCounts> counts;
      if (settled.load(std::memory_order_acquire) && fragment) counts.emplace(newCounts());
      if (stretch.whole) {
        result.tally = countFile(file.name, single, true, chromosomes, *counts);
      } else {
        if (!reader) {
          reader = std::make_unique<AlignmentReader>(file.name, single);
          reader->placeOn(chromosomes);
          if (!reader->indexCounts()) result.asIndexed = false;
        }
        const std::vector<int64_t>& records = file.index->records;
        const size_t firstTid = stretch.unplaced ? records.size() : static_cast<size_t>(stretch.firstTid);
        if (result.asIndexed) {
          if (stretch.unplaced) reader->readChromosomes(AlignmentReader::Unplaced, AlignmentReader::Unplaced, file.recordsBefore[firstTid]);
          else reader->readChromosomes(stretch.firstTid, stretch.lastTid, file.recordsBefore[firstTid]);
          PlacedRead read;
          int64_t since = 0, excluded = 0;
          // Held until the fragment length is known, then counted.
          while (!counts && reader->next(read)) {
            result.held.hold(read);
            if (++since % 4096 == 0 && settled.load(std::memory_order_acquire)) {
              if (!fragment) break;  // its estimate refused the treatment: the run ends
              counts.emplace(newCounts());
              excluded += result.held.countInto(*counts);
            }
          }
          if (counts) {
            while (reader->next(read)) {
              excluded += !counts->add(read);
              if (++since == 65536) tell(std::exchange(since, 0));
            }
          }
          tell(since % 65536);
          result.excluded = excluded;
          result.tally = reader->tally();
          result.asIndexed = result.tally.seen == stretch.records;
        }
      }
      if (counts) result.counts.emplace(std::move(*counts));
    } catch (...) {
      result.failure = std::current_exception();
      reader.reset();  // it may have stopped anywhere
    }
    if (!result.asIndexed) reader.reset();
    const std::lock_guard<std::mutex> hold(idleLock);
    idle.push_back(set);
  });
  progress.clear();
  // The estimate's refusal comes before any of the counting, as in a pass of its own.
  if (estimateFailed) std::rethrow_exception(estimateFailed);
  SampleCounts result = known ? std::move(*known) : countsOf(*fragment);
  // The reads of stretches that ended before the fragment length was known.
  forEachPart(reads.threads, static_cast<int64_t>(found.size()), [&](int64_t k) {
    Found& stretch = found[static_cast<size_t>(k)];
    if (stretch.counts || stretch.failure) return;
    stretch.counts.emplace(newCounts());
    stretch.excluded += stretch.held.countInto(*stretch.counts);
  });
  ReadCounts& treatment = result.treatment;
  ReadCounts& control = result.control;

  // Each file in order: its stretches' counts and tallies, in the order of its
  // records; or, where a stretch failed or found another count than the
  // index's, the file read again whole, whose refusal (if any) is the run's.
  for (size_t f = 0; f < files.size(); ++f) {
    const File& file = files[f];
    ReadCounts& counts = file.treatment ? treatment : control;
    std::vector<size_t> own;
    for (size_t k = 0; k < stretches.size(); ++k)
      if (stretches[k].file == f) own.push_back(k);
    std::sort(own.begin(), own.end(), [&](size_t a, size_t b) {
      const auto place = [&](const Stretch& s) { return s.unplaced ? INT32_MAX : s.firstTid; };
      return place(stretches[a]) < place(stretches[b]);
    });
    const bool whole = std::any_of(own.begin(), own.end(), [&](size_t k) { return stretches[k].whole; });
    const bool sound = std::all_of(own.begin(), own.end(), [&](size_t k) { return !found[k].failure && found[k].asIndexed; });
    ReadTally tally;
    if (whole || sound) {
      int64_t excluded = 0;
      for (const size_t k : own) {
        if (found[k].failure) std::rethrow_exception(found[k].failure);
        addTally(tally, found[k].tally);
        excluded += found[k].excluded;
        counts.absorb(std::move(*found[k].counts));
      }
      if (!whole) dropExcluded(tally, excluded);
      tellReadsPastEnd(file.name, tally);
    } else {
      ReadCounts again = counts.sameBins();
      tally = countReads(file.name, reads, quiet, chromosomes, again);
      counts.absorb(std::move(again));
    }
    (file.treatment ? result.tallies.treatment : result.tallies.control).emplace_back(file.name, tally);
  }
  return result;
}

}  // namespace tessel
