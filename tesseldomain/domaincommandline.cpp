// tesseldomain's command line from the option table.
#include "domaincommandline.hpp"

#include "console.hpp"
#include "options.hpp"
#include "text.hpp"
#include "textfile.hpp"
#include "threads.hpp"

#include <string_view>

namespace tessel {

namespace {

// Turns the arguments into a DomainCommandLine and that into the list of chromosomes to run.
// readDomainCommandLine() settles which options go together and how many positional arguments are
// due: two with --batch, four without. domainRunsOf() needs the folder's chromosome list, so the
// folder must be read between the two calls. Bad input is thrown as a refusal, so no partly
// checked result is returned. The table entries marked true are the options whose value is read
// below.
const OptionTable DomainOptions("tesseldomain", DomainUsageText,
                                {{"--posterior"}, {"--seed", true}, {"--regions", true}, {"--paths", true},
                                 {"--threads", true}, {"--batch", true}});

}  // namespace

std::optional<DomainCommandLine> readDomainCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = DomainOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  DomainCommandLine line;
  line.posterior = given.has("--posterior");
  // Left unset when not given, because 0 is a valid seed and must differ from no seed.
  if (given.has("--seed")) line.seed = given.number<WholeNumber<uint32_t>>("--seed", 0);
  line.regionFile = given.value("--regions");
  line.paths = given.number<WholeNumber<int32_t, 1>>("--paths", 1);
  // When unset, main() takes the number from runThreads().
  if (given.has("--threads")) line.threads = given.number<WholeNumber<int, 1, MostRequestedThreads>>("--threads", 1);
  if (line.posterior && line.seed) throw Refusal::usage("--seed is for sampled runs, not with --posterior");
  // Asks whether the option was given, since --paths 1 cannot be told from the default by its
  // value.
  if (line.posterior && given.has("--paths")) throw Refusal::usage("--paths is for sampled runs, not with --posterior");
  line.batchFile = given.value("--batch");
  const std::vector<std::string>& positional = given.positional();
  // The batch form returns from this block with chromosome and resultFile empty. It skips the test
  // that --paths needs --regions, as the region files are named in the batch lines.
  if (line.batchFile) {
    if (line.regionFile) throw Refusal::usage("--regions is the batch file's third column, not an option with --batch");
    if (positional.size() != 2)
      throw Refusal::usage("--batch FILE needs a parameter file and a folder of tesselbin after the options, got " +
                           std::to_string(positional.size()) + " arguments");
    line.parameterFile = positional[0];
    line.folder = positional[1];
    return line;
  }
  if (given.has("--paths") && !line.regionFile) throw Refusal::usage("--paths needs --regions");
  if (positional.size() != 4)
    throw Refusal::usage("a parameter file, a folder of tesselbin, a chromosome and a result file are needed, got " +
                         std::to_string(positional.size()) + " arguments");
  line.parameterFile = positional[0];
  line.folder = positional[1];
  line.chromosome = positional[2];
  line.resultFile = positional[3];
  return line;
}

std::vector<DomainRun> domainRunsOf(const DomainCommandLine& line, const ChromosomeList& listed,
                                    const std::string& listName) {
  // The chromosome is not looked up here; for a single run chromosomeOf() in main.cpp refuses an
  // unknown name.
  if (!line.batchFile) return {{line.chromosome, line.resultFile, line.regionFile}};
  const std::string& name = *line.batchFile;
  std::vector<DomainRun> runs;
  std::vector<bool> seen(listed.all().size());  // by the chromosome's index
  TextFile file(name);
  for (std::string_view text; file.next(text);) {
    text = withoutCarriageReturn(text);
    if (text.empty() || text.front() == '#') continue;
    const auto refused = [&](const std::string& what) { return Refusal::atLine(name, file.lineNumber(), what); };
    std::string_view fields[3];
    Fields split(text, Fields::Separator::Tabs);
    size_t count = 0;
    // Counts up to 4 so that a line with too many fields is told from one with three; the fourth
    // is not stored, as the array holds three.
    for (std::string_view field; count < 4 && split.next(field); ++count)
      if (count < 3) fields[count] = field;
    if (count != 2 && count != 3) throw refused("expected CHROM, RESULT and an optional region file, tab-separated");
    const int32_t index = listed.find(fields[0]);
    if (index < 0) throw refused("chromosome " + shown(fields[0]) + " is not listed in " + shown(listName));
    if (fields[1].empty()) throw refused("the result file name is empty");
    if (count == 3 && fields[2].empty()) throw refused("the region file name is empty");
    // Comes after the test for a negative index, which could not be used to index seen.
    if (seen[static_cast<size_t>(index)]) throw refused("chromosome " + shown(fields[0]) + " is given twice");
    seen[static_cast<size_t>(index)] = true;
    // Copied into strings, because the fields are views of a line that the next read replaces.
    // Without a third field the region file stays unset, and no regions are written for that run.
    runs.push_back({std::string(fields[0]), std::string(fields[1]),
                    count == 3 ? std::optional<std::string>(fields[2]) : std::nullopt});
  }
  // Empty when the file holds only blank lines and comments; main() then has nothing to run.
  return runs;
}

}  // namespace tessel
