// Reading a bedGraph's lines.
#include "bedgraphlines.hpp"

#include "bedreads.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "text.hpp"

namespace tessel {

// Splits each bedGraph line into its fields and leaves the meaning of the value to the caller.
// next() passes over lines without a record, then fills the caller's record or throws a refusal
// carrying the line number.
BedGraphLines::BedGraphLines(const std::string& name, const char* valueName) : file_(name), valueName_(valueName) {}

bool BedGraphLines::next(BedGraphLine& record) {
  std::string_view line;
  while (file_.next(line)) {
    line = withoutCarriageReturn(line);
    Fields fields(line);
    std::string_view chrom;
    if (!fields.next(chrom) || isHeaderLine(chrom)) continue;
    // The record holds views, not copies, so a caller that needs a text beyond the next call must
    // copy it.
    record.chromosome = chrom;
    record.number = file_.lineNumber();
    // Fields after the fourth are not looked at.
    if (!fields.next(record.startText) || !fields.next(record.endText) || !fields.next(record.value)) {
      throw Refusal::atLine(file_.name(), record.number,
                            std::string("expected chrom, start, end and ") + valueName_ + ", got '" + shown(line) + "'");
    }
    const std::optional<int64_t> first = Coordinate::parse(record.startText), last = Coordinate::parse(record.endText);
    if (!first || !last) {
      throw Refusal::atLine(file_.name(), record.number,
                            "start and end must be non-negative integers, got " + shown(record.startText) + " and " +
                                shown(record.endText));
    }
    record.start = *first;
    record.end = *last;
    return true;
  }
  return false;
}

}  // namespace tessel
