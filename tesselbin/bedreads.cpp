// BED intervals as reads.
#include "bedreads.hpp"

#include "console.hpp"
#include "refusal.hpp"

namespace tessel {

// Turns BED lines into placed reads and tells header lines from records. BedReader::next() checks
// a line's coordinates, chromosome, order and strand before it considers dropping the read, and
// counts the outcome in the tally. The chromosome list is held by reference and must outlive the
// reader.
bool isHeaderLine(std::string_view firstField) {
  return firstField == "track" || firstField == "browser" || firstField.starts_with("#");
}

BedReader::BedReader(std::string name, const ChromosomeList& chromosomes)
    : file_(std::move(name)), chromosomes_(chromosomes) {}

bool BedReader::next(PlacedRead& read) {
  std::string_view line;
  while (file_.next(line)) {
    line = withoutCarriageReturn(line);
    Fields fields(line);
    std::string_view chrom, start, end, ignored, strand;
    if (!fields.next(chrom) || isHeaderLine(chrom)) continue;
    const int64_t number = file_.lineNumber();
    if (!fields.next(start) || !fields.next(end)) {
      throw Refusal::atLine(name(), number, "expected chrom, start and end, got '" + shown(line) + "'");
    }
    // Counted before the coordinates are parsed, so seen covers dropped reads as well as kept
    // ones.
    ++tally_.seen;
    const std::optional<int64_t> firstRead = Coordinate::parse(start), lastRead = Coordinate::parse(end);
    if (!firstRead || !lastRead) {
      throw Refusal::atLine(name(), number,
                 "start and end must be non-negative integers, got " + shown(start) + " and " + shown(end));
    }
    const int64_t first = *firstRead, last = *lastRead;
    auto where = [&] { return shown(chrom) + ":" + std::string(start) + "-" + std::string(end); };
    if (last <= first) throw Refusal::atLine(name(), number, "interval " + where() + " is empty");
    if (lastIndex_ < 0 || chrom != lastName_) {
      lastName_ = chrom;
      lastIndex_ = chromosomes_.find(lastName_);
    }
    const int32_t index = lastIndex_;
    if (index < 0) {
      throw Refusal::atLine(name(), number, "chromosome " + shown(chrom) + " is not in " + shown(chromosomes_.source()));
    }
    // Lines on chromosomes that were not chosen also take part in the order check, since they are
    // dropped only further down.
    if (const PositionOrder::Place place = order_.place(index, first); place != PositionOrder::Follows) {
      // The max with 0 keeps the index valid should the order have no chromosome before this one.
      const std::string before =
          shown(chromosomes_.all()[static_cast<size_t>(std::max(order_.chromosomeBefore(), 0))].name);
      throw Refusal::atLine(name(), number, unsortedText(place, shown(chrom), first, before, order_.startBefore(),
                                                         "sort -k1,1 -k2,2n"));
    }
    bool reverse = false;
    // Skips columns 4 and 5 to reach the strand. A line with three to five columns ends the chain
    // early and leaves the read on the forward strand.
    if (fields.next(ignored) && fields.next(ignored) && fields.next(strand)) {
      if (strand != "+" && strand != "-" && strand != ".") {
        throw Refusal::atLine(name(), number, "strand must be +, - or ., got '" + shown(strand) + "'");
      }
      reverse = strand == "-";
    }
    if (!chromosomes_.chosen(index)) {
      tally_.drop(DropReason::OtherChromosome);
      continue;
    }
    const int64_t length = chromosomes_.all()[static_cast<size_t>(index)].length;
    // The description is passed as a callable, so its text is built only if droppedPastEnd asks
    // for it. A read ending past the chromosome is dropped here, whereas BedGraphBins::add refuses
    // such an interval.
    if (droppedPastEnd(tally_, last, length, [&] {
          return "line " + std::to_string(number) + ": " + where() + " (" + shown(chrom) + " is " + std::to_string(length) + " bp)";
        }))
      continue;
    ++tally_.kept;
    read = PlacedRead{index, first, last, reverse, false};
    return true;
  }
  return false;
}

}  // namespace tessel
