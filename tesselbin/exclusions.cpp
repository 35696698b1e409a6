// Excluded regions.
#include "exclusions.hpp"

#include "bedreads.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

#include <algorithm>

namespace tessel {

// Turns a BED file into one interval list per chromosome, sorted by start and with no overlaps,
// and answers two questions from it. The constructor does all the work of ordering; contains then
// needs one binary search, and binsText one forward sweep per chosen chromosome. Both rely on that
// order and on intervals being half-open, start included and end not. Lists are indexed as in the
// ChromosomeList given here, so later calls must use the same list.
Exclusions::Exclusions(const std::string& file, const ChromosomeList& chromosomes)
    : intervals_(chromosomes.all().size()) {
  TextFile text(file);
  for (std::string_view line; text.next(line);) {
    line = withoutCarriageReturn(line);
    Fields fields(line);
    std::string_view chrom, start, end;
    if (!fields.next(chrom) || isHeaderLine(chrom)) continue;
    if (!fields.next(start) || !fields.next(end))
      throw Refusal::atLine(file, text.lineNumber(), "expected chrom, start and end, got '" + shown(line) + "'");
    const std::optional<int64_t> first = Coordinate::parse(start), last = Coordinate::parse(end);
    if (!first || !last || *last <= *first)
      throw Refusal::atLine(file, text.lineNumber(),
                            "expected a start below the end, both non-negative integers, got " + shown(start) + " and " +
                                shown(end));
    const int32_t index = chromosomes.find(chrom);
    if (index < 0) continue;  // blacklists list every chromosome of an assembly
    intervals_[static_cast<size_t>(index)].push_back({*first, *last});
  }
  for (std::vector<Interval>& list : intervals_) {
    // Ordering by start alone is enough: intervals with equal starts merge below whatever their
    // order.
    std::sort(list.begin(), list.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> merged;
    for (const Interval& interval : list) {
      // Touching intervals join too: [10,20) and [20,30) become [10,30). The larger end is kept
      // because an interval may lie inside the previous one, as [20,30) in [10,50).
      if (!merged.empty() && interval.start <= merged.back().end)
        merged.back().end = std::max(merged.back().end, interval.end);
      else
        merged.push_back(interval);
    }
    list = std::move(merged);
    any_ = any_ || !list.empty();
  }
}

bool Exclusions::contains(int32_t chromosome, int64_t position) const {
  if (!any_) return false;
  const std::vector<Interval>& list = intervals_[static_cast<size_t>(chromosome)];
  // Finds the first interval starting after the position; only the one before it can hold the
  // position. With [10,20) and [30,40), position 25 steps back to [10,20) and is not below 20.
  const auto after = std::upper_bound(list.begin(), list.end(), position,
                                      [](int64_t p, const Interval& interval) { return p < interval.start; });
  return after != list.begin() && position < std::prev(after)->end;
}

std::string Exclusions::binsText(const ChromosomeList& chromosomes, int32_t binSize) const {
  std::string text;
  for (const int32_t index : chromosomes.chosenIndices()) {
    if (!any_) break;
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(index)];
    int64_t runStart = -1, runEnd = -1;  // in bins
    const auto flush = [&] {
      if (runStart < 0) return;
      text += chromosome.name + "\t" + std::to_string(runStart * binSize) + "\t" +
              std::to_string(std::min(runEnd * binSize, chromosome.length)) + "\n";
    };
    for (const Interval& interval : intervals_[static_cast<size_t>(index)]) {
      if (interval.start >= chromosome.length) break;
      const int64_t first = interval.start / binSize;
      // Rounds up so that a partly covered bin counts: with bins of 200, [150,401) gives first 0
      // and end 3, that is bins 0 to 2.
      const int64_t end = (std::min(interval.end, chromosome.length) + binSize - 1) / binSize;
      // Separate intervals can share a bin or fill neighbouring bins, so runs are merged again
      // here, in bins.
      if (runStart >= 0 && first <= runEnd) {
        runEnd = std::max(runEnd, end);
      } else {
        flush();
        runStart = first;
        runEnd = end;
      }
    }
    flush();
  }
  return text;
}

}  // namespace tessel
