// bigWig output through libBigWig.
#include "bigwigfile.hpp"

#include "refusal.hpp"

#include <bigWig.h>

#include <cstring>
#include <mutex>

namespace {

// libBigWig finds a chromosome's id by comparing its name with each name of
// the list in turn (bwGetTid), for every chromosome it writes and again for
// every chromosome of the zoom levels at the close: quadratic in the
// chromosomes, minutes for the 300,000 scaffolds of a draft assembly. The
// library calls bwGetTid through the dynamic symbol table, so the definition
// below, in the program, takes its place: the same answer (the first
// chromosome of that name, or -1), from a hash table for the files written
// here; the library's scan for any other.
std::mutex chromosomeIdsLock;
std::unordered_map<const void*, const std::unordered_map<std::string_view, uint32_t>*> chromosomeIds;  // by file

}  // namespace

extern "C" uint32_t bwGetTid(const bigWigFile_t* fp, const char* chrom) {
  if (chrom == nullptr) return UINT32_MAX;
  {
    const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
    const auto ids = chromosomeIds.find(fp);
    if (ids != chromosomeIds.end()) {
      const auto id = ids->second->find(chrom);
      return id == ids->second->end() ? UINT32_MAX : id->second;
    }
  }
  for (int64_t i = 0; i < fp->cl->nKeys; ++i)
    if (std::strcmp(chrom, fp->cl->chrom[i]) == 0) return static_cast<uint32_t>(i);
  return UINT32_MAX;
}

namespace tessel {

namespace {

// Intervals handed to the library at once: its counts are 32 bits, and the
// memory held stays small whatever the chromosome's length.
constexpr size_t Slice = size_t(1) << 16;

Refusal cannotWrite(const std::string& name) { return Refusal::about(name, "cannot be written (libBigWig failed)"); }

bigWigFile_t* handle(void* file) { return static_cast<bigWigFile_t*>(file); }

}  // namespace

// The library's global state (its download buffer), for the life of the file.
struct BigWigFile::Library {
  bool ready = bwInit(size_t(1) << 17) == 0;
  ~Library() {
    if (ready) bwCleanup();
  }
};

BigWigFile::BigWigFile(const std::string& name, const std::vector<BigWigChromosome>& chromosomes)
    : name_(name), whole_(name), library_(std::make_unique<Library>()) {
  // A bigWig is written with seeks: never straight into a device or a pipe.
  if (whole_.writesDirectly()) throw Refusal::about(name, "cannot be written (a bigWig needs a regular file)");
  if (!library_->ready) throw cannotWrite(name);
  bigWigFile_t* file = bwOpen(whole_.temporaryName().c_str(), nullptr, "w");
  file_ = file;
  if (file == nullptr || bwCreateHdr(file, 10) != 0) throw cannotWrite(name);
  std::vector<const char*> names;
  std::vector<uint32_t> lengths;
  for (const BigWigChromosome& chromosome : chromosomes) {
    names_.push_back(chromosome.name);
    lengths.push_back(chromosome.length);
  }
  for (const std::string& chromosome : names_) names.push_back(chromosome.c_str());
  // The list copies the names; the file owns the list and frees it on close.
  file->cl = bwCreateChromList(names.data(), lengths.data(), static_cast<int64_t>(names.size()));
  if (file->cl == nullptr || bwWriteHdr(file) != 0) throw cannotWrite(name);
  for (size_t i = 0; i < names_.size(); ++i) ids_.emplace(names_[i], static_cast<uint32_t>(i));
  const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
  chromosomeIds[file] = &ids_;
}

BigWigFile::~BigWigFile() {
  if (file_ != nullptr) close();
}

void BigWigFile::close() {
  bwClose(handle(file_));
  const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
  const auto ids = chromosomeIds.find(file_);
  if (ids != chromosomeIds.end() && ids->second == &ids_) chromosomeIds.erase(ids);
  file_ = nullptr;
}

void BigWigFile::add(uint32_t chromosome, uint32_t start, uint32_t end, float value) {
  if (chromosome != chromosome_) {
    flush();
    chromosome_ = chromosome;
    begun_ = false;
  }
  starts_.push_back(start);
  ends_.push_back(end);
  values_.push_back(value);
  if (starts_.size() == Slice) flush();
}

void BigWigFile::flush() {
  if (starts_.empty()) return;
  const auto n = static_cast<uint32_t>(starts_.size());
  const char* chromosome = names_[chromosome_].c_str();
  // The first interval of a chromosome names it; the rest follow it.
  const bool failed = begun_ ? bwAppendIntervals(handle(file_), starts_.data(), ends_.data(), values_.data(), n) != 0
                             : bwAddIntervals(handle(file_), &chromosome, starts_.data(), ends_.data(), values_.data(), 1) != 0 ||
                                   (n > 1 && bwAppendIntervals(handle(file_), starts_.data() + 1, ends_.data() + 1,
                                                               values_.data() + 1, n - 1) != 0);
  if (failed) throw cannotWrite(name_);
  begun_ = true;
  starts_.clear();
  ends_.clear();
  values_.clear();
}

void BigWigFile::commit() {
  flush();
  // Closing writes the last block, the zoom levels and the indices.
  close();
  whole_.commit();
}

}  // namespace tessel
