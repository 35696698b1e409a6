// Reading batch files.
#include "batchfile.hpp"

#include "console.hpp"
#include "text.hpp"

#include <unordered_set>

namespace tessel {

BatchFile::BatchFile(std::string name, std::string programsLine) : file_(std::move(name), 1, std::move(programsLine)) {}

// The fields are views, not copies: a caller that keeps one past the next call must copy it.
bool BatchFile::next(BatchLine& line) {
  for (std::string_view text; file_.next(text);) {
    // Taken off before the test for emptiness, so that a line holding only a carriage return
    // counts as blank.
    text = withoutCarriageReturn(text);
    if (text.empty() || text.front() == '#') continue;
    Fields split(text, Fields::Separator::Tabs);
    line.count = 0;
    // Reading stops at MostFields: a line of 8 fields gives a count of 6, which still fails a
    // caller's test for 2 or 3.
    for (std::string_view field; line.count < BatchLine::MostFields && split.next(field);) line.fields[line.count++] = field;
    return true;
  }
  return false;
}

// Takes the number of the line the file stands at, so it must be called before next moves on.
Refusal BatchFile::refusal(std::string_view what) const { return batchLineRefusal(file_.name(), file_.lineNumber(), what); }

Refusal batchLineRefusal(std::string_view file, int64_t line, std::string_view what, int status) {
  return Refusal("Malformed line " + formatNumber(line) + " of batch file " + shown(file) + ": " + std::string(what), status)
      .inToolForm(Refusal::atLine(file, line, what));
}

std::vector<ChromosomeRun> readChromosomeRuns(const std::string& name, const ChromosomeList* listed) {
  std::vector<ChromosomeRun> runs;
  std::unordered_set<std::string> seen;
  BatchFile file(name);
  for (BatchLine line; file.next(line);) {
    if (line.count != 2 && line.count != 3)
      throw file.refusal("expected CHROM, RESULT and an optional region file, tab-separated");
    const std::string_view chromosome = line.fields[0], result = line.fields[1];
    // A null pointer means the name keeps the rules; otherwise the text completes the message.
    if (const char* problem = chromosomeNameProblem(chromosome))
      throw file.refusal("chromosome name '" + shown(chromosome) + "' " + problem);
    if (listed != nullptr && listed->find(chromosome) < 0)
      throw file.refusal("chromosome " + shown(chromosome) + " is not listed in " + shown(listed->source()));
    if (result.empty()) throw file.refusal("the result file name is empty");
    if (line.count == 3 && line.fields[2].empty()) throw file.refusal("the region file name is empty");
    // emplace reports false for a name already in the set, so one lookup both tests and records
    // it.
    if (!seen.emplace(chromosome).second) throw file.refusal("chromosome " + shown(chromosome) + " is given twice");
    // The views are copied into strings here, before the next line is read. A missing region file
    // is nullopt, distinct from an empty name, which was refused above. The line number lets
    // batchLineRefusal name this line later.
    runs.push_back({std::string(chromosome), std::string(result),
                    line.count == 3 ? std::optional<std::string>(line.fields[2]) : std::nullopt, file.lineNumber()});
  }
  return runs;
}

}  // namespace tessel
