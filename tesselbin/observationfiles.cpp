// Writing the output folder's files.
#include "observationfiles.hpp"

#include "console.hpp"
#include "binfolder.hpp"
#include "wholefile.hpp"
#include "refusal.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace tessel {

namespace {

// Lines gathered in a buffer and written in large pieces.
class LineBuffer {
 public:
  // The 128 bytes past Capacity hold the line that crosses it. advance() flushes at Capacity, so
  // room() starts below it and a line of up to 128 bytes fits; nothing checks a longer one.
  explicit LineBuffer(WholeFile& file) : file_(file) { buffer_.resize(Capacity + 128); }
  char* room() { return buffer_.data() + used_; }
  // The end must point into the buffer, just past text written from the last room().
  void advance(char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    if (used_ >= Capacity) flush();
  }
  // There is no flush on destruction: the caller must flush before committing the file, or the
  // lines still held are lost.
  void flush() {
    file_.write(buffer_.data(), used_);
    used_ = 0;
  }

 private:
  static constexpr size_t Capacity = size_t(1) << 20;
  WholeFile& file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

// The longest 64-bit integer takes 20 characters with its sign, so 24 suffice and the error code
// needs no look. No terminating zero is written.
char* appendInteger(char* out, int64_t value) { return std::to_chars(out, out + 24, value).ptr; }

}  // namespace

namespace {

// Shared by the observation files and the control's own counts, which differ in the file name
// function and in the list that receives the totals.
void writeBinFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                   const ReadCounts* control, double scale, RunSummary& summary,
                   std::string (*fileName)(std::string_view chromosome), std::vector<ChromosomeTotal>& totals) {
  for (const int32_t index : chromosomes.chosenIndices()) {
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(index)];
    WholeFile file = folder.file(fileName(chromosome.name));
    LineBuffer lines(file);
    const std::vector<uint32_t>& first = treatment.of(index);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& second = control ? control->of(index) : none;
    ChromosomeTotal total{chromosome.name, 0, ""};
    int64_t sum = 0;
    for (int32_t bin = 0; bin < chromosome.bins; ++bin) {
      const size_t at = static_cast<size_t>(bin);
      // An empty vector stands for a chromosome without counts: each bin reads as 0 and the vector
      // is not indexed.
      const int64_t count = first.empty() ? 0 : first[at];
      const double scaled = second.empty() ? 0.0 : static_cast<double>(second[at]) * scale;
      // Beyond 2^33 the difference cannot be a 32-bit value, and llround
      // would leave the range of its result before that is seen.
      if (scaled > 0x1p33)
        throw Refusal::about(summary.treatmentFile,
                             "bin " + std::to_string(bin) + " of " + shown(chromosome.name) + " would hold " +
                                 std::to_string(count) + " - " + std::to_string(second[at]) + " x " + exactText(scale) +
                                 ", beyond the 32-bit range (" +
                                 (summary.controlScale && summary.controlScale->first == "given"
                                      ? "--scale-control " + exactText(scale)
                                      : "control scale " + exactText(scale) + " of the kept reads") +
                                 ")");
      // Halves round away from zero, and the result may be negative. With a scale of 0.5, 7 reads
      // against 5 give 7 - llround(2.5) = 4, and 1 read against 5 gives -2.
      const int64_t value = count - std::llround(scaled);
      // A bin without a line means 0, also where treatment and scaled control cancel out.
      if (value == 0) continue;
      // Counts are unsigned 32-bit, so even without a control one can exceed INT32_MAX; the 64-bit
      // value lets this be seen before it is written.
      if (value > INT32_MAX || value < INT32_MIN) {
        throw Refusal::about(summary.treatmentFile, "bin " + std::to_string(bin) + " of " + shown(chromosome.name) + " holds " +
                                          std::to_string(value) + ", beyond the 32-bit range");
      }
      char* out = appendInteger(lines.room(), bin);
      *out++ = '\t';
      out = appendInteger(out, value);
      *out++ = '\n';
      lines.advance(out);
      ++total.records;
      // This cannot overflow: fewer than 2^31 bins of at most 2^31 in size stay below 2^62.
      sum += value;
    }
    lines.flush();
    file.commit();
    // The total is kept as text so that whole counts and the exact decimals of writeValueFiles
    // share one field.
    total.sum = std::to_string(sum);
    totals.push_back(std::move(total));
  }
}

}  // namespace

void writeCountFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const ReadCounts& treatment,
                     const ReadCounts* control, double scale, RunSummary& summary) {
  writeBinFiles(folder, chromosomes, treatment, control, scale, summary, observationFileName, summary.chromosomes);
}

// Passing the control as the main counts, with no second set and a scale of 1, leaves its numbers
// unchanged. The totals go to controlTotals, apart from those of the observation files.
void writeControlCountFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const ReadCounts& control,
                            RunSummary& summary) {
  writeBinFiles(folder, chromosomes, control, nullptr, 1, summary, controlCountsFileName, summary.controlTotals);
}

void writeValueFiles(const OutputFolder& folder, const ChromosomeList& chromosomes, const BedGraphBins& bins,
                     RunSummary& summary) {
  for (const int32_t index : chromosomes.chosenIndices()) {
    const Chromosome& chromosome = chromosomes.all()[static_cast<size_t>(index)];
    WholeFile file = folder.file(observationFileName(chromosome.name));
    LineBuffer lines(file);
    const std::vector<Decimal>& values = bins.of(index);
    ChromosomeTotal total{chromosome.name, 0, ""};
    // Summed as decimals, not as doubles, so the total in the summary is as exact as the lines.
    DecimalSum sum;
    // The loop runs over the values held, so a chromosome with an empty vector gets an empty file.
    for (size_t bin = 0; bin < values.size(); ++bin) {
      if (isZero(values[bin])) continue;
      char* out = appendInteger(lines.room(), static_cast<int64_t>(bin));
      *out++ = '\t';
      out = appendDecimal(out, values[bin]);
      *out++ = '\n';
      lines.advance(out);
      ++total.records;
      sum.add(values[bin]);
    }
    lines.flush();
    file.commit();
    total.sum = sum.text();
    summary.chromosomes.push_back(std::move(total));
  }
}

// The same text that --list-chromosomes prints.
void writeSizesFile(const OutputFolder& folder, const ChromosomeList& chromosomes) {
  WholeFile file = folder.file(SizesFileName);
  file.write(sizesText(chromosomes));
  file.commit();
}

void writeExcludedBins(const OutputFolder& folder, const std::string& text) {
  WholeFile file = folder.file(ExcludedFileName);
  file.write(text);
  file.commit();
}

// Call this after the other writers, since they fill in the totals that summaryText reports.
void writeSummaryFile(const OutputFolder& folder, const RunSummary& summary) {
  WholeFile file = folder.file(SummaryFileName);
  file.write(summaryText(summary));
  file.commit();
}

}  // namespace tessel
