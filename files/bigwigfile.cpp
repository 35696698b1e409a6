// The bigWig writer: its sections, indexes and zoom levels.
#include "bigwigfile.hpp"

#include "refusal.hpp"
#include "threads.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tessel {

namespace {

constexpr uint32_t BigWigMagic = 0x888FFC26;
constexpr uint16_t BigWigVersion = 4;
constexpr uint32_t ChromosomeTreeMagic = 0x78CA8C91;
constexpr uint32_t IndexMagic = 0x2468ACE0;
// UCSC's figures, which readers expect nothing of but are tuned for: items a
// section, and children a node of either tree.
constexpr uint32_t ItemsPerSection = 1024;
constexpr uint32_t NodeChildren = 256;
constexpr size_t HeaderBytes = 64, ZoomHeaderBytes = 24, SummaryBytes = 40, TreeHeaderBytes = 32,
                 IndexHeaderBytes = 48, SectionHeaderBytes = 24, ZoomRecordBytes = 32;
// The zoom levels' windows, in bins.
constexpr std::array<uint64_t, 4> ZoomBins = {64, 512, 4096, 32768};
// Sections compressed together on the threads before they are written.
constexpr size_t SectionsPerThread = 16;
// The compression: zlib streams at libdeflate's fastest level. On tracks of
// read counts it takes a tenth less time than its usual level 6 for 7 % more
// bytes (a signal track of a human genome in 200 bp bins: 21.8 MB against
// 20.3 MB, and 19.9 MB with zlib's own level 6).
constexpr int CompressionLevel = 1;

enum SectionType : uint8_t { BedGraphSection = 1, FixedStepSection = 3 };

// Little-endian fields, as the format has them.
template <class Number>
void put(std::string& out, Number value) {
  char bytes[sizeof(Number)];
  std::memcpy(bytes, &value, sizeof(Number));
  out.append(bytes, sizeof(Number));
}

void putSummary(std::string& out, const BigWigFile::Summary& summary) {
  put<uint64_t>(out, summary.bases);
  put<double>(out, summary.min);
  put<double>(out, summary.max);
  put<double>(out, summary.sum);
  put<double>(out, summary.squares);
}

// A part of a summary: the share of its bases that overlap a window.
BigWigFile::Summary share(const BigWigFile::Summary& summary, double fraction) {
  return {static_cast<uint64_t>(static_cast<double>(summary.bases) * fraction + 0.5), summary.min, summary.max,
          summary.sum * fraction, summary.squares * fraction};
}

void merge(BigWigFile::Summary& into, const BigWigFile::Summary& part) {
  if (part.bases == 0) return;
  if (into.bases == 0) {
    into = part;
    return;
  }
  into.bases += part.bases;
  into.min = std::min(into.min, part.min);
  into.max = std::max(into.max, part.max);
  into.sum += part.sum;
  into.squares += part.squares;
}

// The levels of a tree of count items with children children a node, the
// leaves first: the nodes of each level.
std::vector<uint64_t> nodesByLevel(uint64_t count, uint64_t children) {
  std::vector<uint64_t> nodes{std::max<uint64_t>(1, (count + children - 1) / children)};
  while (nodes.back() > 1) nodes.push_back((nodes.back() + children - 1) / children);
  return nodes;
}

}  // namespace

// A section of data (or a block of zoom records) before and after its compression.
struct BigWigFile::Section {
  uint32_t chromosome = 0, start = 0, end = 0;
  uint32_t lastChromosome = 0;  // a zoom block's records may reach into later chromosomes
  uint8_t type = BedGraphSection;
  uint32_t step = 0;
  uint16_t items = 0;
  std::string bytes;  // the items; then, compressed, the whole section
};

BigWigFile::BigWigFile(const std::string& name, const std::vector<BigWigChromosome>& chromosomes, uint32_t resolution,
                       int threads)
    : name_(name), chromosomes_(chromosomes), threads_(std::max(threads, 1)), whole_(name) {
  for (int k = 0; k < threads_; ++k) {
    compressors_.emplace_back(libdeflate_alloc_compressor(CompressionLevel));
    if (compressors_.back() == nullptr) throw std::bad_alloc();
  }
  // A bigWig's header is written last, over its start.
  if (whole_.writesDirectly()) throw Refusal::about(name, "cannot be written (a bigWig needs a regular file)");
  uint32_t longest = 0;
  for (const BigWigChromosome& chromosome : chromosomes_) longest = std::max(longest, chromosome.length);
  for (const uint64_t bins : ZoomBins) {
    const uint64_t reduction = bins * std::max<uint32_t>(resolution, 1);
    if (reduction > std::numeric_limits<uint32_t>::max()) break;
    levels_.emplace_back().reduction = static_cast<uint32_t>(reduction);
    if (reduction >= longest) break;  // one window a chromosome already
  }
  // The header, the zoom levels' headers and the summary, written again at
  // the end; then the chromosome tree, its keys in byte order.
  std::string start(HeaderBytes + ZoomHeaderBytes * levels_.size() + SummaryBytes, '\0');
  uint32_t keySize = 1;
  for (const BigWigChromosome& chromosome : chromosomes_)
    keySize = std::max(keySize, static_cast<uint32_t>(chromosome.name.size()));
  const uint64_t count = chromosomes_.size();
  const uint32_t children = static_cast<uint32_t>(std::clamp<uint64_t>(count, 1, NodeChildren));
  put<uint32_t>(start, ChromosomeTreeMagic);
  put<uint32_t>(start, children);
  put<uint32_t>(start, keySize);
  put<uint32_t>(start, 8);  // a value: the id and the length
  put<uint64_t>(start, count);
  put<uint64_t>(start, 0);
  std::vector<uint32_t> byName(count);
  for (uint32_t k = 0; k < count; ++k) byName[k] = k;
  std::sort(byName.begin(), byName.end(),
            [&](uint32_t a, uint32_t b) { return chromosomes_[a].name < chromosomes_[b].name; });
  // Nodes of every level are of one size (a child's offset and a value are
  // both 8 bytes), the root first, each padded to its full count.
  const uint64_t nodeBytes = 4 + uint64_t{children} * (keySize + 8);
  const std::vector<uint64_t> nodes = nodesByLevel(count, children);
  const uint64_t treeStart = start.size();
  uint64_t levelStart = treeStart;
  for (size_t level = nodes.size(); level-- > 0;) {
    const uint64_t under = [&] {  // the items under each child of a node of this level
      uint64_t items = 1;
      for (size_t k = 0; k < level; ++k) items *= children;
      return items;
    }();
    const uint64_t childrenStart = levelStart + nodes[level] * nodeBytes;
    for (uint64_t node = 0; node < nodes[level]; ++node) {
      const uint64_t first = node * under * children;
      const uint64_t held = std::min<uint64_t>(children, (count - first + under - 1) / under);
      start.push_back(level == 0 ? 1 : 0);
      start.push_back(0);
      put<uint16_t>(start, static_cast<uint16_t>(held));
      for (uint64_t slot = 0; slot < children; ++slot) {
        if (slot >= held) {
          start.append(keySize + 8, '\0');
          continue;
        }
        const uint64_t item = first + slot * under;
        const std::string& key = chromosomes_[byName[item]].name;
        start += key;
        start.append(keySize - key.size(), '\0');
        if (level == 0) {
          put<uint32_t>(start, byName[item]);
          put<uint32_t>(start, chromosomes_[byName[item]].length);
        } else {
          put<uint64_t>(start, childrenStart + (node * children + slot) * nodeBytes);
        }
      }
    }
    levelStart = childrenStart;
  }
  dataOffset_ = start.size();
  put<uint64_t>(start, 0);  // the sections, counted at the end
  write(start);
}

BigWigFile::~BigWigFile() = default;  // the WholeFile drops what was not placed

void BigWigFile::FreeCompressor::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

void BigWigFile::write(std::string_view bytes) {
  whole_.write(bytes);
  position_ += bytes.size();
}

void BigWigFile::closeSection() {
  if (!section_) return;
  pending_.push_back(std::move(*section_));
  section_.reset();
  if (pending_.size() >= SectionsPerThread * static_cast<size_t>(threads_)) writeCompressed(pending_, sections_);
}

void BigWigFile::summarize(uint32_t chromosome, uint32_t start, uint32_t end, float value) {
  const double bases = end - start, v = value;
  const Summary item{end - start, v, v, v * bases, v * v * bases};
  merge(total_, item);
  if (!levels_.empty()) feed(0, chromosome, start, end, item);
}

// Into the level's windows, splitting what crosses a window's end: a window
// opens at the first position not in the one before, and what it summarizes
// goes to the level above when it closes.
void BigWigFile::feed(size_t k, uint32_t chromosome, uint32_t from, uint32_t to, Summary summary) {
  Level& level = levels_[k];
  while (from < to) {
    if (!level.open || level.records.back().chromosome != chromosome || level.records.back().end <= from) {
      closeWindow(k);
      const uint64_t windowEnd = std::min<uint64_t>(uint64_t{from} + level.reduction, chromosomes_[chromosome].length);
      level.records.push_back({chromosome, from, static_cast<uint32_t>(windowEnd), {}});
      level.open = true;
    }
    Level::Record& record = level.records.back();
    const uint32_t overlapEnd = std::min(to, record.end);
    if (overlapEnd == to) {
      merge(record.summary, summary);
      return;
    }
    const Summary part = share(summary, static_cast<double>(overlapEnd - from) / (to - from));
    merge(record.summary, part);
    summary = {summary.bases - std::min(summary.bases, part.bases), summary.min, summary.max, summary.sum - part.sum,
               summary.squares - part.squares};
    from = overlapEnd;
  }
}

void BigWigFile::closeWindow(size_t k) {
  Level& level = levels_[k];
  if (!level.open) return;
  level.open = false;
  if (k + 1 < levels_.size()) {
    const Level::Record closed = level.records.back();
    feed(k + 1, closed.chromosome, closed.start, closed.end, closed.summary);
  }
}

void BigWigFile::add(uint32_t chromosome, uint32_t start, uint32_t end, float value) {
  if (section_ && (section_->type != BedGraphSection || section_->chromosome != chromosome || section_->items == ItemsPerSection))
    closeSection();
  if (!section_) {
    section_ = std::make_unique<Section>();
    section_->chromosome = section_->lastChromosome = chromosome;
    section_->start = start;
    section_->type = BedGraphSection;
  }
  put<uint32_t>(section_->bytes, start);
  put<uint32_t>(section_->bytes, end);
  put<float>(section_->bytes, value);
  section_->end = end;
  ++section_->items;
  summarize(chromosome, start, end, value);
}

void BigWigFile::addBins(uint32_t chromosome, uint32_t binSize, std::span<const float> values) {
  closeSection();
  const uint32_t length = chromosomes_[chromosome].length;
  for (size_t first = 0; first < values.size(); first += ItemsPerSection) {
    const size_t count = std::min<size_t>(ItemsPerSection, values.size() - first);
    const uint64_t start = first * binSize;
    // One step a section: the last bin, clipped to the chromosome's end, in one of its own.
    const bool clipped = start + uint64_t{binSize} * count > length;
    const size_t whole = clipped ? count - 1 : count;
    for (const auto& [from, items, step] :
         {std::tuple{start, whole, uint64_t{binSize}},
          std::tuple{start + whole * binSize, clipped ? size_t(1) : size_t(0), length - (start + whole * binSize)}}) {
      if (items == 0) continue;
      section_ = std::make_unique<Section>();
      section_->chromosome = section_->lastChromosome = chromosome;
      section_->start = static_cast<uint32_t>(from);
      section_->end = static_cast<uint32_t>(from + step * items);
      section_->type = FixedStepSection;
      section_->step = static_cast<uint32_t>(step);
      section_->items = static_cast<uint16_t>(items);
      section_->bytes.resize(items * sizeof(float));
      std::memcpy(section_->bytes.data(), values.data() + (from / binSize), items * sizeof(float));
      for (size_t k = 0; k < items; ++k)
        summarize(chromosome, static_cast<uint32_t>(from + k * step), static_cast<uint32_t>(from + (k + 1) * step),
                  values[from / binSize + k]);
      closeSection();
    }
  }
}

void BigWigFile::writeCompressed(std::vector<Section>& sections, std::vector<Bounds>& bounds) {
  std::vector<uint32_t> raw(sections.size());
  // A stretch of the sections a thread, each with its own compressor.
  const int64_t parts = std::min<int64_t>(threads_, static_cast<int64_t>(sections.size()));
  forEachPart(threads_, parts, [&](int64_t part) {
    libdeflate_compressor* compressor = compressors_[static_cast<size_t>(part)].get();
    std::string whole;
    for (size_t k = sections.size() * part / parts; k < sections.size() * (part + 1) / parts; ++k) {
      Section& section = sections[k];
      whole.clear();
      if (section.type != 0) {  // a data section's header; zoom blocks have none
        put<uint32_t>(whole, section.chromosome);
        put<uint32_t>(whole, section.start);
        put<uint32_t>(whole, section.end);
        put<uint32_t>(whole, section.step);
        put<uint32_t>(whole, section.type == FixedStepSection ? section.step : 0);
        whole.push_back(static_cast<char>(section.type));
        whole.push_back(0);
        put<uint16_t>(whole, section.items);
      }
      whole += section.bytes;
      raw[k] = static_cast<uint32_t>(whole.size());
      section.bytes.resize(libdeflate_zlib_compress_bound(compressor, whole.size()));
      const size_t packed = libdeflate_zlib_compress(compressor, whole.data(), whole.size(), section.bytes.data(),
                                                     section.bytes.size());
      section.bytes.resize(packed);
    }
  });
  for (size_t k = 0; k < sections.size(); ++k) {
    const Section& section = sections[k];
    bounds.push_back({section.chromosome, section.start, section.lastChromosome, section.end, position_,
                      section.bytes.size()});
    largestBlock_ = std::max(largestBlock_, raw[k]);
    write(section.bytes);
  }
  sections.clear();
}

// UCSC's R-tree of the sections (or zoom blocks): the root first, each level
// after the one above, each node padded to its full count.
void BigWigFile::writeIndex(const std::vector<Bounds>& bounds, uint64_t endOfData) {
  const uint64_t count = bounds.size();
  const uint32_t children = NodeChildren;
  std::string index;
  put<uint32_t>(index, IndexMagic);
  put<uint32_t>(index, children);
  put<uint64_t>(index, count);
  put<uint32_t>(index, count ? bounds.front().startChromosome : 0);
  put<uint32_t>(index, count ? bounds.front().start : 0);
  put<uint32_t>(index, count ? bounds.back().endChromosome : 0);
  put<uint32_t>(index, count ? bounds.back().end : 0);
  put<uint64_t>(index, endOfData);
  put<uint32_t>(index, 1);  // one section a leaf's item
  put<uint32_t>(index, 0);
  const std::vector<uint64_t> nodes = nodesByLevel(count, children);
  const uint64_t leafBytes = 4 + uint64_t{children} * 32, branchBytes = 4 + uint64_t{children} * 24;
  uint64_t levelStart = position_ + IndexHeaderBytes;
  for (size_t level = nodes.size(); level-- > 0;) {
    uint64_t under = 1;
    for (size_t k = 0; k < level; ++k) under *= children;
    const uint64_t childrenStart = levelStart + nodes[level] * (level == 0 ? leafBytes : branchBytes);
    const uint64_t childBytes = level == 1 ? leafBytes : branchBytes;
    for (uint64_t node = 0; node < nodes[level]; ++node) {
      const uint64_t first = node * under * children;
      const uint64_t held = count == 0 ? 0 : std::min<uint64_t>(children, (count - first + under - 1) / under);
      index.push_back(level == 0 ? 1 : 0);
      index.push_back(0);
      put<uint16_t>(index, static_cast<uint16_t>(held));
      for (uint64_t slot = 0; slot < children; ++slot) {
        if (slot >= held) {
          index.append(level == 0 ? 32 : 24, '\0');
          continue;
        }
        const uint64_t from = first + slot * under, to = std::min(count, from + under) - 1;
        put<uint32_t>(index, bounds[from].startChromosome);
        put<uint32_t>(index, bounds[from].start);
        // The last of a child's items ends last: the items are in order.
        put<uint32_t>(index, bounds[to].endChromosome);
        put<uint32_t>(index, bounds[to].end);
        if (level == 0) {
          put<uint64_t>(index, bounds[from].offset);
          put<uint64_t>(index, bounds[from].size);
        } else {
          put<uint64_t>(index, childrenStart + (node * children + slot) * childBytes);
        }
      }
    }
    levelStart = childrenStart;
  }
  write(index);
}

void BigWigFile::writeZoomLevel(Level& level) {
  level.dataOffset = position_;
  std::string count;
  put<uint32_t>(count, static_cast<uint32_t>(level.records.size()));
  write(count);
  std::vector<Section> blocks;
  std::vector<Bounds> bounds;
  for (size_t first = 0; first < level.records.size(); first += ItemsPerSection) {
    Section& block = blocks.emplace_back();
    block.type = 0;
    const size_t last = std::min(level.records.size(), first + ItemsPerSection) - 1;
    block.chromosome = level.records[first].chromosome;
    block.start = level.records[first].start;
    block.lastChromosome = level.records[last].chromosome;
    block.end = level.records[last].end;
    for (size_t k = first; k <= last; ++k) {
      const Level::Record& record = level.records[k];
      put<uint32_t>(block.bytes, record.chromosome);
      put<uint32_t>(block.bytes, record.start);
      put<uint32_t>(block.bytes, record.end);
      put<uint32_t>(block.bytes, static_cast<uint32_t>(std::min<uint64_t>(record.summary.bases, UINT32_MAX)));
      put<float>(block.bytes, static_cast<float>(record.summary.min));
      put<float>(block.bytes, static_cast<float>(record.summary.max));
      put<float>(block.bytes, static_cast<float>(record.summary.sum));
      put<float>(block.bytes, static_cast<float>(record.summary.squares));
    }
    if (blocks.size() >= SectionsPerThread * static_cast<size_t>(threads_)) writeCompressed(blocks, bounds);
  }
  writeCompressed(blocks, bounds);
  level.indexOffset = position_;
  writeIndex(bounds, level.indexOffset);
  level.records.clear();
  level.records.shrink_to_fit();
}

void BigWigFile::finish() {
  closeSection();
  writeCompressed(pending_, sections_);
  const uint64_t indexOffset = position_;
  writeIndex(sections_, indexOffset);
  // Each level's last window closes into the one above it.
  for (size_t k = 0; k < levels_.size(); ++k) closeWindow(k);
  for (Level& level : levels_) writeZoomLevel(level);
  // The header, the zoom levels' headers and the summary over their places.
  std::string start;
  put<uint32_t>(start, BigWigMagic);
  put<uint16_t>(start, BigWigVersion);
  put<uint16_t>(start, static_cast<uint16_t>(levels_.size()));
  put<uint64_t>(start, HeaderBytes + ZoomHeaderBytes * levels_.size() + SummaryBytes);  // the chromosome tree
  put<uint64_t>(start, dataOffset_);
  put<uint64_t>(start, indexOffset);
  put<uint16_t>(start, 0);  // fields of bigBed only
  put<uint16_t>(start, 0);
  put<uint64_t>(start, 0);  // no autoSql
  put<uint64_t>(start, HeaderBytes + ZoomHeaderBytes * levels_.size());  // the summary
  put<uint32_t>(start, largestBlock_);
  put<uint64_t>(start, 0);  // no extension
  for (const Level& level : levels_) {
    put<uint32_t>(start, level.reduction);
    put<uint32_t>(start, 0);
    put<uint64_t>(start, level.dataOffset);
    put<uint64_t>(start, level.indexOffset);
  }
  putSummary(start, total_);
  whole_.writeAt(0, start);
  std::string sections;
  put<uint64_t>(sections, sections_.size());
  whole_.writeAt(dataOffset_, sections);
}

void BigWigFile::place() { whole_.commit(); }

void BigWigFile::commit() {
  finish();
  place();
}

}  // namespace tessel
