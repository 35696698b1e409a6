// bigWig output through libBigWig.
#include "bigwigfile.hpp"

#include "refusal.hpp"

#include <bigWig.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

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

Refusal libraryFailed(const std::string& name) { return Refusal::about(name, "cannot be written (libBigWig failed)"); }

bigWigFile_t* handle(void* file) { return static_cast<bigWigFile_t*>(file); }

}  // namespace

// The library's global state (its download buffer), for the life of the file.
struct BigWigFile::Library {
  bool ready = bwInit(size_t(1) << 17) == 0;
  ~Library() {
    if (ready) bwCleanup();
  }
};

// The stream libBigWig writes through, in place of the one it opens itself.
// The library does not stop at a failed write: bwAppendIntervals goes on
// filling its block buffer past its end after a block could not be written,
// and the close reads back what it wrote to make the zoom levels. So the
// library never sees a write fail. The first failure's error is kept, and
// from then on nothing more reaches the disk: what the library writes after it
// is held here, so that what it reads back is what it wrote, until the file
// is refused.
struct BigWigFile::Output {
  int fd;
  int64_t position = 0;
  int64_t end = 0;  // the length of the file as the library wrote it
  int error = 0;    // of the first failed write
  bool discarding = false;                // the file is given up: writes go nowhere
  std::map<int64_t, std::string> held;    // written after the failure, by position; none overlap
  std::FILE* stream = nullptr;

  explicit Output(int descriptor) : fd(descriptor) {
    const cookie_io_functions_t functions{&Output::read, &Output::write, &Output::seek, &Output::close};
    stream = ::fopencookie(this, "w+", functions);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, size_t(1) << 16);
  }

  static Output& of(void* cookie) { return *static_cast<Output*>(cookie); }

  static ssize_t write(void* cookie, const char* data, size_t size) {
    Output& out = of(cookie);
    if (out.discarding) return static_cast<ssize_t>(size);
    size_t done = 0;
    while (out.error == 0 && done < size) {
      const ssize_t wrote = ::pwrite(out.fd, data + done, size - done, out.position + static_cast<int64_t>(done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) out.error = wrote < 0 ? errno : EIO;
      else done += static_cast<size_t>(wrote);
    }
    if (out.error != 0) out.hold(out.position, std::string_view(data, size));
    out.position += static_cast<int64_t>(size);
    out.end = std::max(out.end, out.position);
    return static_cast<ssize_t>(size);
  }

  // Keeps bytes written after the failure, over any held before at their place.
  void hold(int64_t at, std::string_view bytes) {
    const int64_t last = at + static_cast<int64_t>(bytes.size());
    auto next = held.lower_bound(at);
    if (next != held.begin()) {
      const auto before = std::prev(next);
      const int64_t beforeEnd = before->first + static_cast<int64_t>(before->second.size());
      if (beforeEnd > last) held.emplace(last, before->second.substr(static_cast<size_t>(last - before->first)));
      if (beforeEnd > at) before->second.resize(static_cast<size_t>(at - before->first));
    }
    while (next != held.end() && next->first < last) {
      const int64_t nextEnd = next->first + static_cast<int64_t>(next->second.size());
      if (nextEnd > last) held.emplace(last, next->second.substr(static_cast<size_t>(last - next->first)));
      next = held.erase(next);
    }
    held.emplace(at, std::string(bytes));
  }

  static ssize_t read(void* cookie, char* data, size_t size) {
    Output& out = of(cookie);
    const int64_t length = std::clamp<int64_t>(out.end - out.position, 0, static_cast<int64_t>(size));
    std::memset(data, 0, static_cast<size_t>(length));
    for (int64_t done = 0; done < length;) {
      const ssize_t got = ::pread(out.fd, data + done, static_cast<size_t>(length - done), out.position + done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;  // the rest is held, or was never written (a hole)
      done += got;
    }
    const int64_t last = out.position + length;
    auto part = out.held.upper_bound(out.position);
    if (part != out.held.begin()) --part;
    for (; part != out.held.end() && part->first < last; ++part) {
      const int64_t from = std::max(part->first, out.position);
      const int64_t to = std::min(part->first + static_cast<int64_t>(part->second.size()), last);
      if (from < to)
        std::memcpy(data + (from - out.position), part->second.data() + (from - part->first), static_cast<size_t>(to - from));
    }
    out.position = last;
    return static_cast<ssize_t>(length);
  }

  static int seek(void* cookie, off64_t* offset, int whence) {
    Output& out = of(cookie);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? out.position : out.end;
    if (base + *offset < 0) {
      errno = EINVAL;
      return -1;
    }
    out.position = base + *offset;
    *offset = out.position;
    return 0;
  }

  // The descriptor is the WholeFile's.
  static int close(void*) { return 0; }
};

BigWigFile::BigWigFile(const std::string& name, const std::vector<BigWigChromosome>& chromosomes)
    : name_(name), whole_(name), library_(std::make_unique<Library>()) {
  // A bigWig is written with seeks: never straight into a device or a pipe.
  if (whole_.writesDirectly()) throw Refusal::about(name, "cannot be written (a bigWig needs a regular file)");
  if (!library_->ready) throw libraryFailed(name);
  output_ = std::make_unique<Output>(whole_.descriptor());
  if (output_->stream == nullptr) whole_.refuse(errno);
  bigWigFile_t* file = bwOpen(whole_.temporaryName().c_str(), nullptr, "w");
  if (file == nullptr) {
    std::fclose(output_->stream);
    throw libraryFailed(name);
  }
  // The library opened the file by its name; it writes through the stream
  // above instead, and closes that.
  std::fclose(file->URL->x.fp);
  file->URL->x.fp = output_->stream;
  file_ = file;
  try {
    if (bwCreateHdr(file, 10) != 0) throw libraryFailed(name);
    std::vector<const char*> names;
    std::vector<uint32_t> lengths;
    for (const BigWigChromosome& chromosome : chromosomes) {
      names_.push_back(chromosome.name);
      lengths.push_back(chromosome.length);
    }
    for (const std::string& chromosome : names_) names.push_back(chromosome.c_str());
    // The list copies the names; the file owns the list and frees it on close.
    file->cl = bwCreateChromList(names.data(), lengths.data(), static_cast<int64_t>(names.size()));
    if (file->cl == nullptr) throw libraryFailed(name);
    const bool written = bwWriteHdr(file) == 0;
    refuseAfterFailedWrite();
    if (!written) throw libraryFailed(name);
  } catch (...) {
    abandon();  // no destructor runs for an object not made
    throw;
  }
  for (size_t i = 0; i < names_.size(); ++i) ids_.emplace(names_[i], static_cast<uint32_t>(i));
  const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
  chromosomeIds[file] = &ids_;
}

BigWigFile::~BigWigFile() {
  if (file_ != nullptr) abandon();
}

void BigWigFile::refuseAfterFailedWrite() const {
  if (output_->error != 0) whole_.refuse(output_->error);
}

void BigWigFile::abandon() {
  bigWigFile_t* file = handle(file_);
  file_ = nullptr;
  {
    const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
    const auto ids = chromosomeIds.find(file);
    if (ids != chromosomeIds.end() && ids->second == &ids_) chromosomeIds.erase(ids);
  }
  output_->discarding = true;
  // The close of a file opened for writing finishes it (the last block, the
  // index, the zoom levels); one that is read only frees it. The index entries
  // of the blocks written so far become the index only when it is finished,
  // so they are freed here, as the library allocated them.
  if (bwWriteBuffer_t* buffer = file->writeBuffer) {
    for (bwLL* entry = buffer->firstIndexNode; entry != nullptr;) {
      bwRTreeNode_t* node = entry->node;
      for (void* part : {static_cast<void*>(node->chrIdxStart), static_cast<void*>(node->baseStart),
                         static_cast<void*>(node->chrIdxEnd), static_cast<void*>(node->baseEnd),
                         static_cast<void*>(node->dataOffset), static_cast<void*>(node->x.size)})
        std::free(part);
      std::free(node);
      bwLL* next = entry->next;
      std::free(entry);
      entry = next;
    }
    buffer->firstIndexNode = buffer->currentIndexNode = nullptr;
  }
  file->isWrite = 0;
  bwClose(file);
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
  refuseAfterFailedWrite();
  if (failed) throw libraryFailed(name_);
  begun_ = true;
  starts_.clear();
  ends_.clear();
  values_.clear();
}

void BigWigFile::finish() {
  flush();
  bigWigFile_t* file = handle(file_);
  // Closing writes the last block, the zoom levels and the indices.
  bwClose(file);
  file_ = nullptr;
  {
    const std::lock_guard<std::mutex> lock(chromosomeIdsLock);
    const auto ids = chromosomeIds.find(file);
    if (ids != chromosomeIds.end() && ids->second == &ids_) chromosomeIds.erase(ids);
  }
  refuseAfterFailedWrite();
}

void BigWigFile::place() { whole_.commit(); }

void BigWigFile::commit() {
  finish();
  place();
}

}  // namespace tessel
