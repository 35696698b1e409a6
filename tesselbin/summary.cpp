// The text of summary.tsv.
#include "summary.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <charconv>

namespace tessel {

namespace {

// Writes the fields as they come, with no escaping of its own; callers pass file and chromosome
// names through shown() first.
void row(std::string& text, const std::string& what, const std::string& of, const std::string& value) {
  text += what + "\t" + of + "\t" + value + "\n";
}

// The reasons that apply to every input; the others to alignments only.
bool anyInput(size_t reason, bool reads) {
  return reason == static_cast<size_t>(DropReason::OtherChromosome) ||
         (reads && reason == static_cast<size_t>(DropReason::PastEnd));
}

void tallyRows(std::string& text, const std::string& role, const ReadTally& tally, const RunSummary& summary,
               bool leftOut, bool excluding) {
  row(text, "seen", role, std::to_string(tally.seen));
  row(text, "kept", role, std::to_string(tally.kept));
  // The same i indexes the names, the tally's counters and the DropReason values, so all three
  // must keep one order.
  for (size_t i = 0; i < DropReasonNames.size(); ++i) {
    // Rows are left out by what applies to the run, not by count: a reason that applies but
    // dropped nothing still gets its row with 0.
    if (!summary.alignments && !anyInput(i, summary.reads)) continue;
    // Only a header with a chromosome of length 0 has reads of this reason.
    if (!leftOut && i == static_cast<size_t>(DropReason::EmptyChromosome)) continue;
    // Tested on whether an exclusion file was given, so a file that excluded no read still shows
    // its 0.
    if (!excluding && i == static_cast<size_t>(DropReason::Excluded)) continue;
    row(text, std::string("dropped_") + DropReasonNames[i], role, std::to_string(tally.dropped[i]));
  }
}

// Each replicate file as "<role>.<k>", from 1, when there is more than one.
void partRows(std::string& text, const std::string& role, const std::vector<std::pair<std::string, ReadTally>>& parts,
              const RunSummary& summary, bool leftOut, bool excluding) {
  // With one file the role's own rows already say everything. With two, the parts are treatment.1
  // and treatment.2, each with an input row and then its tally.
  if (parts.size() < 2) return;
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string part = role + "." + std::to_string(k + 1);
    row(text, "input", part, shown(parts[k].first));
    tallyRows(text, part, parts[k].second, summary, leftOut, excluding);
  }
}

}  // namespace

// Adds the tallies counter by counter. summaryText does not add up the parts itself but prints the
// role's tally as it stands in the summary, so the pooled one has to be put there beforehand.
ReadTally pooled(const std::vector<std::pair<std::string, ReadTally>>& parts) {
  ReadTally sum;
  for (const auto& [file, tally] : parts) {
    sum.seen += tally.seen;
    sum.kept += tally.kept;
    for (size_t i = 0; i < sum.dropped.size(); ++i) sum.dropped[i] += tally.dropped[i];
  }
  return sum;
}

// Builds the whole table in memory, in a fixed order of rows. Optional values that are unset and
// empty lists leave no row behind, so a missing row means that it did not apply to the run.
std::string summaryText(const RunSummary& summary) {
  std::string text = "what\tof\tvalue\n";
  row(text, "input", "treatment", shown(summary.treatmentFile));
  if (summary.controlFile) row(text, "input", "control", shown(*summary.controlFile));
  if (summary.excludeFile) row(text, "input", "exclude", shown(*summary.excludeFile));
  const bool leftOut = !summary.leftOut.empty();
  const bool excluding = summary.excludeFile.has_value();
  tallyRows(text, "treatment", summary.treatment, summary, leftOut, excluding);
  // Tied to the control file, since the control's tally exists in every summary and would
  // otherwise appear as a control of zero reads.
  if (summary.controlFile) tallyRows(text, "control", summary.control, summary, leftOut, excluding);
  partRows(text, "treatment", summary.treatmentParts, summary, leftOut, excluding);
  partRows(text, "control", summary.controlParts, summary, leftOut, excluding);
  row(text, "bin_size", ".", std::to_string(summary.binSize));
  if (summary.fragmentLength) {
    row(text, "fragment_length", summary.fragmentLength->first, std::to_string(summary.fragmentLength->second));
  }
  // Both lengths share one loop through pointers to the optionals; the prefix keeps their rows
  // apart, as in read_length and control_read_length. The first * follows the pointer, the second
  // opens the optional.
  for (const auto& [role, length] : {std::pair{"", &summary.readLength}, std::pair{"control_", &summary.controlReadLength}}) {
    if (!*length) continue;
    const ReadLength& reads = **length;
    const std::string prefix = role;
    row(text, prefix + "read_length", reads.source, std::to_string(reads.length));
    row(text, prefix + "lone_reads", ".", std::to_string(reads.loneReads));
    // The length itself stands in the second column: with length 50 the row reads
    // lone_reads_of_length, 50, then the count.
    row(text, prefix + "lone_reads_of_length", std::to_string(reads.length), std::to_string(reads.loneReadsOfLength));
  }
  // std::to_string keeps only six decimals, so a scale of 0.00000012 would be written as 0.000000;
  // exactText is used for the scale instead.
  if (summary.controlScale) row(text, "control_scale", summary.controlScale->first, exactText(summary.controlScale->second));
  for (const std::string& name : summary.leftOut) row(text, "left_out", shown(name), "length_0");
  // The sum is already text and is copied unchanged, which keeps it exact where a conversion
  // through double could round it.
  for (const ChromosomeTotal& chromosome : summary.chromosomes) {
    row(text, "records", shown(chromosome.name), std::to_string(chromosome.records));
    row(text, "sum", shown(chromosome.name), chromosome.sum);
  }
  // The list alone decides: it is empty when no control totals were collected, and the
  // controlCounts flag is not consulted here.
  for (const ChromosomeTotal& chromosome : summary.controlTotals) {
    row(text, "control_records", shown(chromosome.name), std::to_string(chromosome.records));
    row(text, "control_sum", shown(chromosome.name), chromosome.sum);
  }
  return text;
}

}  // namespace tessel
