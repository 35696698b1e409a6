// Reading alignments with htslib: the checks on opening, the filters, the span.
#include "alignments.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "textfile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>

namespace tessel {

namespace {

constexpr int32_t NotChosen = -1;
constexpr int32_t NotListed = -2;
constexpr int32_t LeftOut = -3;  // a chromosome of length 0

// A template length that a fragment on a chromosome can have: at most the
// longest chromosome either way (so that its negation and the sums with it
// stay within 64 bits).
bool isTemplateLength(int64_t length) { return length >= -LongestChromosome && length <= LongestChromosome; }

std::string errorText(int error) { return std::strerror(error != 0 ? error : EIO); }

// The form of a file name that htslib opens as a local file whatever it holds:
// "./" before a relative name, so that "http://x" or "-" is a path, not a URL
// or standard input.
std::string localPath(const std::string& name) { return name.starts_with("/") ? name : "./" + name; }

}  // namespace

void keepHtslibLocal() {
  // An empty or unset REF_PATH makes htslib fetch references from a server by
  // their MD5; a path that names no file keeps the lookup local and empty.
  setenv("REF_PATH", "/dev/null/no-reference-lookup/%s", 1);
  unsetenv("REF_CACHE");
  // The plugins for http, ftp, s3 and gcs are not loaded from here.
  setenv("HTS_PATH", "/dev/null/no-plugins", 1);
  // htslib's own warnings would add lines to the one the refusal gives.
  hts_set_log_level(HTS_LOG_OFF);
}

AlignmentReader::AlignmentReader(std::string name, const ReadOptions& options)
    : name_(std::move(name)), options_(options) {
  errno = 0;
  file_.reset(name_.empty() ? nullptr : hts_open(localPath(name_).c_str(), "r"));
  if (file_ == nullptr) throw Refusal::about(name_, "cannot be read (" + errorText(errno != 0 ? errno : ENOENT) + ")");
  htsFile* file = file_.get();
  const htsFormat* format = hts_get_format(file);
  if (format->category != sequence_data ||
      (format->format != sam && format->format != bam && format->format != cram)) {
    throw Refusal::about(name_, "not an alignment file (BAM, CRAM or SAM)");
  }
  if (format->format == cram) {
    if (!options_.reference) throw Refusal::about(name_, "a CRAM file needs its reference: give --reference FASTA");
    const std::string& fasta = *options_.reference;
    { const TextFile readable(fasta); }  // refuses a reference that cannot be read
    if (hts_set_fai_filename(file, localPath(fasta).c_str()) != 0) {
      throw Refusal::about(fasta, "cannot be used as the reference of " + shown(name_));
    }
    // Only a speed-up: a CRAM decoder that cannot take it decodes every field.
    (void)hts_set_opt(file, CRAM_OPT_REQUIRED_FIELDS,
                      SAM_FLAG | SAM_RNAME | SAM_POS | SAM_MAPQ | SAM_CIGAR | SAM_RNEXT | SAM_PNEXT | SAM_TLEN);
  }
  if (format->format == bam || format->format == cram) {
    if (hts_check_EOF(file) == 0) throw Refusal::about(name_, "truncated file (its end-of-file block is missing)");
  }
  dropped_ = BAM_FUNMAP | BAM_FSECONDARY | BAM_FSUPPLEMENTARY | BAM_FQCFAIL | (options_.keepDuplicates ? 0 : BAM_FDUP);
  header_.reset(sam_hdr_read(file));
  if (header_ == nullptr) throw Refusal::about(name_, "damaged or truncated alignment data (or a CRAM reference that does not match)");
  // The threads start after the header: htslib's header reader asks for the
  // end-of-file block again, and with decompression threads already running
  // into damage further on, that question can wait for ever. Read on one
  // thread, the header also never meets damage that lies beyond it. One
  // thread decompresses in the reading thread itself: handing blocks to a
  // single helper costs more than it saves.
  if (options_.threads > 1 && hts_set_threads(file, options_.threads) != 0) {
    throw Refusal::about(name_, "cannot start " + std::to_string(options_.threads) + " decompression threads");
  }
  record_.reset(bam_init1());
  if (record_ == nullptr) throw std::bad_alloc();
}

bool AlignmentReader::endedInError() {
  htsFile* file = file_.get();
  const htsFormat* format = hts_get_format(file);
  if (format->compression == bgzf || format->compression == gzip) {
    if (file->fp.bgzf != nullptr && file->fp.bgzf->errcode != 0) return true;
  }
  return hts_close(file_.release()) != 0;
}

std::optional<AlignmentReader::IndexCounts> AlignmentReader::indexCounts() {
  htsFile* file = file_.get();
  if (hts_get_format(file)->format != bam) return std::nullopt;
  // The index beside the file under one of the names samtools gives it. The
  // index of another file that took this one's name, or of the file before a
  // change, would read the wrong records: one older than the file is not taken.
  struct stat data;
  if (::stat(name_.c_str(), &data) != 0) return std::nullopt;
  const std::string stem = name_.ends_with(".bam") ? name_.substr(0, name_.size() - 4) : name_;
  std::string indexPath;
  struct stat index;
  for (const std::string& candidate : {name_ + ".bai", name_ + ".csi", stem + ".bai", stem + ".csi"}) {
    if (::stat(candidate.c_str(), &index) == 0 && S_ISREG(index.st_mode)) {
      indexPath = candidate;
      break;
    }
  }
  if (indexPath.empty()) return std::nullopt;
  const auto newer = [](const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
  };
  if (newer(data.st_mtim, index.st_mtim)) return std::nullopt;
  index_.reset(sam_index_load3(file, localPath(name_).c_str(), localPath(indexPath).c_str(), HTS_IDX_SILENT_FAIL));
  if (index_ == nullptr) return std::nullopt;
  IndexCounts counts;
  for (int tid = 0; tid < sam_hdr_nref(header_.get()); ++tid) {
    uint64_t mapped = 0, unmapped = 0;
    if (tid < hts_idx_nseq(index_.get()) && hts_idx_get_stat(index_.get(), tid, &mapped, &unmapped) < 0) {
      // No counts: a chromosome without reads, or an index without them,
      // which is not taken (its chromosome has places to read).
      const std::unique_ptr<hts_itr_t, Close> places(sam_itr_queryi(index_.get(), tid, 0, HTS_POS_MAX));
      if (places == nullptr || places->n_off > 0) return std::nullopt;
    }
    counts.records.push_back(static_cast<int64_t>(mapped + unmapped));
  }
  counts.unplaced = static_cast<int64_t>(hts_idx_get_n_no_coor(index_.get()));
  return counts;
}

void AlignmentReader::readChromosomes(int firstTid, int lastTid, int64_t recordsBefore) {
  // The index finds the first record; the rest follow it in the file, the
  // records of one chromosome after another, up to the first of a later one.
  stretch_.reset(firstTid == Unplaced ? sam_itr_queryi(index_.get(), HTS_IDX_NOCOOR, 0, 0)
                                      : sam_itr_queryi(index_.get(), firstTid, 0, HTS_POS_MAX));
  if (stretch_ == nullptr) throw Refusal::about(name_, "damaged or truncated alignment data (or a CRAM reference that does not match)");
  inStretch_ = true;
  lastTid_ = firstTid == Unplaced ? Unplaced : lastTid;
  recordsBefore_ = recordsBefore;
  tally_ = ReadTally();
  order_ = PositionOrder();
}

std::vector<std::pair<std::string, int64_t>> AlignmentReader::headerChromosomes() const {
  std::vector<std::pair<std::string, int64_t>> chromosomes;
  for (int tid = 0; tid < sam_hdr_nref(header_.get()); ++tid) {
    chromosomes.emplace_back(sam_hdr_tid2name(header_.get(), tid), sam_hdr_tid2len(header_.get(), tid));
  }
  return chromosomes;
}

void AlignmentReader::placeOn(const ChromosomeList& chromosomes) {
  listSource_ = chromosomes.source();
  placement_.clear();
  lengths_.clear();
  for (int tid = 0; tid < sam_hdr_nref(header_.get()); ++tid) {
    const int32_t index = chromosomes.find(sam_hdr_tid2name(header_.get(), tid));
    placement_.push_back(index < 0                      ? NotListed
                         : chromosomes.leftOut(index)   ? LeftOut
                         : chromosomes.chosen(index)    ? index
                                                        : NotChosen);
    lengths_.push_back(index < 0 ? 0 : chromosomes.all()[static_cast<size_t>(index)].length);
  }
}

std::string AlignmentReader::placeOf(int64_t start, int64_t end) const {
  const std::string chromosome = shown(sam_hdr_tid2name(header_.get(), record_->core.tid));
  return "record " + std::to_string(recordsBefore_ + tally_.seen) + ": " + chromosome + ":" + std::to_string(start) + "-" +
         std::to_string(end) + " (" + chromosome + " is " +
         std::to_string(lengths_[static_cast<size_t>(record_->core.tid)]) + " bp)";
}

bool AlignmentReader::next(PlacedRead& read) {
  for (;;) {
    int got;
    if (stretch_) {
      got = sam_itr_next(file_.get(), stretch_.get(), record_.get());
      if (lastTid_ != Unplaced) stretch_.reset();
    } else {
      got = sam_read1(file_.get(), header_.get(), record_.get());
    }
    // Decompressing on several threads, htslib can take a damaged block for
    // the end of the file: its error code tells them apart, and so does the close.
    if (got == -1) {
      if (inStretch_ ? file_->fp.bgzf->errcode != 0 : endedInError()) got = -2;
      else return false;
    }
    if (inStretch_ && got >= 0 && (record_->core.tid > lastTid_ || (record_->core.tid < 0) != (lastTid_ == Unplaced)))
      return false;  // the first record after the stretch
    if (got < 0) {
      // No record count: on several threads htslib finds the damage blocks early.
      throw Refusal::about(name_, "damaged or truncated alignment data (or a CRAM reference that does not match)");
    }
    ++tally_.seen;
    const bam1_core_t& core = record_->core;
    if (core.tid >= 0) {
      if (const PositionOrder::Place place = order_.place(core.tid, core.pos); place != PositionOrder::Follows) {
        const auto name = [&](int32_t tid) { return tid < 0 ? std::string() : shown(sam_hdr_tid2name(header_.get(), tid)); };
        throw Refusal::about(name_, "record " + std::to_string(recordsBefore_ + tally_.seen) + ": " +
                                        unsortedText(place, name(core.tid), core.pos, name(order_.chromosomeBefore()),
                                                     order_.startBefore(), "samtools sort"));
      }
    }
    const uint16_t flag = core.flag;
    if ((flag & dropped_) == 0 && core.qual >= options_.minMapq && core.tid >= 0 && !options_.paired) {
      // The common record: a kept single read.
      const int32_t index = placement_[static_cast<size_t>(core.tid)];
      if (index >= 0) {
        const int64_t end = bam_endpos(record_.get());
        if (droppedPastEnd(tally_, end, lengths_[static_cast<size_t>(core.tid)], [&] { return placeOf(core.pos, end); }))
          continue;
        ++tally_.kept;
        read.chromosome = index;
        read.reverse = (flag & BAM_FREVERSE) != 0;
        read.fragment = false;
        read.start = core.pos;
        read.end = end;
        return true;
      }
    }
    if ((flag & BAM_FUNMAP) || core.tid < 0) {
      tally_.drop(DropReason::Unmapped);
    } else if (flag & BAM_FSECONDARY) {
      tally_.drop(DropReason::Secondary);
    } else if (flag & BAM_FSUPPLEMENTARY) {
      tally_.drop(DropReason::Supplementary);
    } else if (flag & BAM_FQCFAIL) {
      tally_.drop(DropReason::QcFailed);
    } else if ((flag & BAM_FDUP) && !options_.keepDuplicates) {
      tally_.drop(DropReason::Duplicate);
    } else if (core.qual < options_.minMapq) {
      tally_.drop(DropReason::LowMapq);
    } else if (options_.paired && (!(flag & BAM_FPAIRED) || !(flag & BAM_FPROPER_PAIR) ||
                                   (flag & BAM_FMUNMAP) || core.isize == 0 || !isTemplateLength(core.isize))) {
      tally_.drop(DropReason::NotProperlyPaired);
    } else if (options_.paired && !(flag & BAM_FREAD1)) {
      tally_.drop(DropReason::SecondMate);
    } else {
      const int32_t index = placement_[static_cast<size_t>(core.tid)];
      if (index == NotListed) {
        throw Refusal::about(name_, "chromosome " + shown(sam_hdr_tid2name(header_.get(), core.tid)) + " is not in " +
                          shown(listSource_));
      }
      if (index == LeftOut) {
        tally_.drop(DropReason::EmptyChromosome);
        continue;
      }
      if (index == NotChosen) {
        tally_.drop(DropReason::OtherChromosome);
        continue;
      }
      int64_t start = core.pos, end = bam_endpos(record_.get());
      if (options_.paired) {
        // TLEN runs from the leftmost mapped base of the pair to the rightmost
        // end; the rightmost read carries it negative.
        const int64_t length = core.isize > 0 ? core.isize : -core.isize;
        start = core.isize > 0 ? core.pos : end - length;
        end = start + length;
      }
      if (droppedPastEnd(tally_, end, lengths_[static_cast<size_t>(core.tid)], [&] { return placeOf(start, end); }))
        continue;
      ++tally_.kept;
      read.chromosome = index;
      read.reverse = (flag & BAM_FREVERSE) != 0;
      read.fragment = options_.paired;
      read.start = start;
      read.end = end;
      return true;
    }
  }
}

}  // namespace tessel
