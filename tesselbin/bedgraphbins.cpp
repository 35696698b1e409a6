// bedGraph intervals to exact per-bin values.
#include "bedgraphbins.hpp"

#include "bedgraphlines.hpp"
#include "console.hpp"
#include "refusal.hpp"

namespace tessel {

// Turns bedGraph lines into one exact decimal per bin. The constructor sets up an empty vector per
// listed chromosome, and add() gives a vector its full bin count at the first nonzero value on
// that chromosome, so a chromosome with only zeros stays empty. The chromosome list is held by
// reference and must outlive this object. The treatment has to be added before the control, which
// is subtracted from what is already there.
BedGraphBins::BedGraphBins(const ChromosomeList& chromosomes, int32_t binSize)
    : chromosomes_(chromosomes), binSize_(binSize), values_(chromosomes.all().size()) {}

ReadTally BedGraphBins::add(const std::string& name, bool subtract) {
  ReadTally tally;
  std::vector<std::vector<bool>> given(chromosomes_.all().size());  // the bins this file gave
  BedGraphLines lines(name, "value");
  BedGraphLine record;
  std::string lastName;  // the chromosome of the line before, looked up once for a run of lines
  int32_t lastIndex = -1;
  while (lines.next(record)) {
    const std::string_view chrom = record.chromosome, start = record.startText, end = record.endText,
                           text = record.value;
    const int64_t number = record.number;
    ++tally.seen;
    const int64_t first = record.start, last = record.end;
    Decimal value;
    switch (readDecimal(text, &value)) {
      case DecimalReading::Number:
        if (!truncatesToInt32(value)) throw Refusal::atLine(name, number, "value " + shown(text) + " is beyond the 32-bit range");
        break;
      case DecimalReading::NotANumber:
        throw Refusal::atLine(name, number, "value " + shown(text) + " is not a finite decimal number");
      case DecimalReading::TooLarge:
        throw Refusal::atLine(name, number, "value " + shown(text) + " is beyond the 32-bit range");
      case DecimalReading::TooPrecise:
        throw Refusal::atLine(name, number, "value " + shown(text) + " has more than " + std::to_string(DecimalPlaces) +
                                     " decimal places");
    }
    auto where = [&] { return shown(chrom) + ":" + std::string(start) + "-" + std::string(end); };
    if (last <= first) throw Refusal::atLine(name, number, "interval " + where() + " is empty");
    // The starting -1 forces a lookup on the first line, when lastName is still empty.
    if (lastIndex < 0 || chrom != lastName) {
      lastName = chrom;
      lastIndex = chromosomes_.find(lastName);
    }
    const int32_t index = lastIndex;
    if (index < 0) {
      throw Refusal::atLine(name, number, "chromosome " + shown(chrom) + " is not in " + shown(chromosomes_.source()));
    }
    const Chromosome& chromosome = chromosomes_.all()[static_cast<size_t>(index)];
    if (last > chromosome.length) {
      throw Refusal::atLine(name, number, "interval " + where() + " is past the end of " + shown(chrom) + " (" +
                                   std::to_string(chromosome.length) + " bp)");
    }
    // With 200 bp bins and a chromosome of 1050 bp, 1000-1050 passes because it ends at the
    // chromosome's end, while 1000-1040 is refused.
    if (first % binSize_ != 0 || (last % binSize_ != 0 && last != chromosome.length)) {
      throw Refusal::atLine(name, number,
                 "interval " + where() + " is not on the grid of " + std::to_string(binSize_) + " bp bins");
    }
    // Tested only after the refusals above, so a malformed line stops the run even on a chromosome
    // that was not chosen.
    if (!chromosomes_.chosen(index)) {
      tally.drop(DropReason::OtherChromosome);
      continue;
    }
    ++tally.kept;
    const size_t firstBin = static_cast<size_t>(first / binSize_);
    // Rounds up so that a short last bin is included: 1000-1050 with 200 bp bins gives firstBin 5
    // and endBin 6, which is bin 5 alone.
    const size_t endBin = static_cast<size_t>((last + binSize_ - 1) / binSize_);
    std::vector<bool>& seen = given[static_cast<size_t>(index)];
    if (seen.empty()) seen.assign(static_cast<size_t>(chromosome.bins), false);
    // Bins are marked before zeros are skipped, so a bin given twice is refused even when one of
    // its values is 0.
    for (size_t bin = firstBin; bin < endBin; ++bin) {
      if (seen[bin]) throw Refusal::atLine(name, number, "interval " + where() + " overlaps an earlier line");
      seen[bin] = true;
    }
    if (isZero(value)) continue;
    std::vector<Decimal>& values = values_[static_cast<size_t>(index)];
    if (values.empty()) values.assign(static_cast<size_t>(chromosome.bins), Decimal{});
    for (size_t bin = firstBin; bin < endBin; ++bin) {
      values[bin] = subtract ? values[bin] - value : value;
      // A plain treatment value was already checked when it was read, so this can only refuse a
      // difference.
      if (!truncatesToInt32(values[bin])) {
        throw Refusal::atLine(name, number, "treatment - control in bin " + std::to_string(bin) + " of " + shown(chrom) +
                                     " is " + decimalText(values[bin]) + ", beyond the 32-bit range");
      }
    }
  }
  return tally;
}

}  // namespace tessel
