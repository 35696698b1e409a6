// Reading tesselbin's output folder.
#include "binfolder.hpp"

#include "console.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

#include <sys/stat.h>

namespace tessel {

namespace {

// These functions map chromosomes to the files of a bin folder and back, and load such a folder
// for its readers. A file's name is a chromosome's name with a suffix added, so looking up a role
// or a chromosome means stripping the suffix again and, for a role, finding the rest in the list.
// readBinFolder() takes the bin size from the summary first, because the chromosome list needs it
// to count bins. Rows of the summary are found by one scan that reopens the file for each
// question.
constexpr std::string_view ObservationSuffix = ".txt";
constexpr std::string_view ControlCountsSuffix = ".control.txt";

}  // namespace

std::string observationFileName(std::string_view chromosome) {
  return std::string(chromosome).append(ObservationSuffix);
}

std::string controlCountsFileName(std::string_view chromosome) {
  return std::string(chromosome).append(ControlCountsSuffix);
}

std::optional<std::pair<std::string, std::string>> chromosomesOfOneFile(const ChromosomeList& chromosomes) {
  // The control suffix without the observation suffix, ".control": a chromosome named X.control
  // has the observation file X.control.txt, which is also the name of X's control counts.
  constexpr std::string_view ControlPart = ControlCountsSuffix.substr(0, ControlCountsSuffix.size() - ObservationSuffix.size());
  for (const int32_t index : chromosomes.chosenIndices()) {
    const std::string& name = chromosomes.all()[static_cast<size_t>(index)].name;
    if (!name.ends_with(ControlPart)) continue;
    const int32_t other = chromosomes.find(std::string_view(name).substr(0, name.size() - ControlPart.size()));
    // find() searches the whole list, so the choice is checked too: a chromosome left out gets no
    // file and cannot collide.
    if (other >= 0 && chromosomes.chosen(other)) return std::pair{chromosomes.all()[static_cast<size_t>(other)].name, name};
  }
  return std::nullopt;
}

std::optional<std::string> folderFileRole(const BinFolder& folder, std::string_view name) {
  if (name == SizesFileName) return "folder's chromosome sizes";
  if (name == SummaryFileName) return "folder's summary";
  if (name == ExcludedFileName) return "folder's excluded bins";
  // The size must exceed the suffix's, so that a bare ".txt" is not taken for a chromosome with an
  // empty name.
  const auto listed = [&](std::string_view suffix) {
    return name.size() > suffix.size() && name.ends_with(suffix) &&
           folder.chromosomes.find(name.substr(0, name.size() - suffix.size())) >= 0;
  };
  const auto chromosome = [&](std::string_view suffix) { return shown(name.substr(0, name.size() - suffix.size())); };
  // Tried before the control suffix, which also ends in ".txt": chr1.control.txt is the counts of
  // chr1.control if that is listed, else the control's counts of chr1.
  if (listed(ObservationSuffix)) return "counts of " + chromosome(ObservationSuffix);
  if (listed(ControlCountsSuffix)) return "control's counts of " + chromosome(ControlCountsSuffix);
  return std::nullopt;
}

std::string chromosomeNameOf(const std::string& observationFile) {
  const size_t slash = observationFile.rfind('/');
  std::string name = slash == std::string::npos ? observationFile : observationFile.substr(slash + 1);
  if (name.size() > ObservationSuffix.size() && name.ends_with(ObservationSuffix))
    name.resize(name.size() - ObservationSuffix.size());
  return name;
}

bool isBinFolder(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         ::stat((name + "/" + SummaryFileName).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

// The value of the summary's first row of what (what, of, value), of the
// given of where one is given, with its line; nothing where it has none.
struct SummaryRow {
  std::string value;
  int64_t line = 0;
};
std::optional<SummaryRow> summaryRow(const std::string& summary, std::string_view what,
                                     std::optional<std::string_view> of) {
  TextFile file(summary);
  for (std::string_view line; file.next(line);) {
    // A row without exactly three tab-separated fields is passed over, not refused.
    std::string_view fields[3];
    if (!Fields(line, Fields::Separator::Tabs).exactly(fields, 3) || fields[0] != what || (of && fields[1] != *of))
      continue;
    // The value is copied out, since the fields are views of a line that does not outlive this
    // function's file.
    return SummaryRow{std::string(fields[2]), file.lineNumber()};
  }
  return std::nullopt;
}

int32_t binSizeOf(const std::string& summary) {
  const std::optional<SummaryRow> row = summaryRow(summary, "bin_size", std::nullopt);
  if (!row) throw Refusal::about(summary, "no bin_size row");
  // The lower limit of 1 matters beyond the message: choose() divides by the bin size.
  const std::optional<int32_t> binSize = WholeNumber<int32_t, 1>::parse(row->value);
  if (!binSize) throw Refusal::atLine(summary, row->line, "the bin size is not a whole number from 1 on");
  return *binSize;
}

}  // namespace

std::optional<int64_t> keptReadsOf(const BinFolder& folder, std::string_view of) {
  const std::string summary = folder.file(SummaryFileName);
  const std::optional<SummaryRow> row = summaryRow(summary, "kept", of);
  // A missing row is an answer, nothing, while a row with an unreadable count is refused.
  if (!row) return std::nullopt;
  const std::optional<int64_t> kept = WholeNumber<int64_t, 0>::parse(row->value);
  if (!kept) throw Refusal::atLine(summary, row->line, "the reads kept are not a whole number");
  return *kept;
}

BinFolder readBinFolder(const std::string& folder) {
  // Trailing slashes go, so that "out//" gives "out/summary.tsv"; a lone "/" stays.
  std::string base = folder;
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  const int32_t binSize = binSizeOf(base + "/" + SummaryFileName);
  BinFolder read{base, binSize, readSizesFile(base + "/" + SizesFileName)};
  // Without names the choice stays as the list was built, with every chromosome; the call is
  // needed for the bin counts.
  read.chromosomes.choose(std::nullopt, binSize);
  return read;
}

}  // namespace tessel
