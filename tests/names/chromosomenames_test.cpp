// Chromosome names end to end: a name that is no field of a browser track or
// no file name, through every way a name comes into the programs (sizes
// files, alignment headers, the folder of tesselbin, batch files, region
// files, arguments), is refused in one line that names the name and where it
// came from, and the refused run leaves every file below its scratch folder
// as it was: nothing in the output folder, nothing beside or above it.
#include "console.hpp"

#include "programs.hpp"
#include "tempdir.hpp"
#include "testedprograms.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tessel::shown;
using testing::PrintToString;

namespace {

constexpr const char* Blank = "holds white space or a control character";
constexpr const char* NoFileName = "cannot be used as a file name";

struct BadName {
  std::string name;
  std::string problem;
};

// Every kind of name the rule refuses. The output folder is nest/deeper/out:
// from the temporary folder beside it, "../../../x" is at the scratch root,
// where the listing sees it.
const BadName BadNames[] = {
    {"", "is empty"},
    {"chr 1", Blank},
    {"chr\t1", Blank},
    {"chr\n1", Blank},
    {"chr\r1", Blank},
    {"chr\x01", Blank},
    {"chr\x1b[2J", Blank},
    {"chr\x7f", Blank},
    {".", NoFileName},
    {"..", NoFileName},
    {"sub/x", NoFileName},
    {"../x", NoFileName},
    {"../../x", NoFileName},
    {"../../../x", NoFileName},
    {"/x", NoFileName},
    {"x/", NoFileName},
};

// What a file or an argument can hold of a name.
enum class Medium {
  BlankSeparated,  // a sizes file: fields at blanks and tabs, '#' lines skipped
  TabSeparated,    // a batch or region file line: fields at tabs
  HeaderField,     // an @SQ line of a SAM header
  Argument,        // a command-line argument
};

bool carries(Medium medium, const std::string& name) {
  const bool lineFeed = name.find('\n') != std::string::npos, tab = name.find('\t') != std::string::npos;
  const bool endsInReturn = !name.empty() && name.back() == '\r';  // a CRLF line end to the readers
  switch (medium) {
    case Medium::BlankSeparated:
      return !name.empty() && name.find(' ') == std::string::npos && !tab && !lineFeed && !endsInReturn &&
             name.front() != '#';
    case Medium::TabSeparated:
      return !tab && !lineFeed && !endsInReturn && !name.starts_with("#");
    case Medium::HeaderField:
      return !tab && !lineFeed;
    case Medium::Argument:
      return true;
  }
  return false;
}

// The files below the scratch root with their sizes, folders with -1; the
// capture files of runIn left out.
std::map<std::string, std::intmax_t> listing(const TempDir& dir) {
  std::map<std::string, std::intmax_t> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string path = fs::relative(entry.path(), dir.path()).string();
    if (path == ".stdout" || path == ".stderr") continue;
    files[path] = entry.is_regular_file() ? static_cast<std::intmax_t>(entry.file_size()) : -1;
  }
  return files;
}

// A run of one program, and the one line it must refuse it with.
struct Refused {
  std::string program;
  std::vector<std::string> args;
  std::string refusal;
  bool onStandardOutput = false;  // tessel and tesselminus print their refusals there
};

const std::string OutputFolder = "nest/deeper/out";

// A tesselbin folder of chrA (and of the name too, when given) with bin size 100.
void writeBinFolder(const TempDir& dir, const std::optional<std::string>& name) {
  fs::create_directories(dir.file("bins"));
  writeFile(dir.file("bins/summary.tsv"), "what\tof\tvalue\nbin_size\t.\t100\n");
  writeFile(dir.file("bins/chrom.sizes"), "chrA\t1000\n" + (name ? *name + "\t1000\n" : std::string()));
  writeFile(dir.file("bins/chrA.txt"), "3\t2\n");
}

const std::string DomainParameters =
    "model domain\nbin_size 100\nbackground treatment\nlevel_small_window 1000\nlevel_large_window 10000\n"
    "level_block 1000\nlevel_median_window 10000\nlevel_floor 0.1\nsize 2\nbackground_scale 1\n"
    "foreground_scale 3\nweak_scale 2\nweak_share 0.5\nenter 0.01\nstay 0.9\n";

std::string bamOf(const TempDir& dir, const std::string& sam) {
  writeFile(dir.file("reads.sam"), sam);
  const Outcome made = runIn(dir, "samtools", {"view", "-b", "-o", "reads.bam", "reads.sam"});
  EXPECT_EQ(made.status, 0) << made.err;
  fs::remove(dir.file("reads.sam"));
  return "reads.bam";
}

std::string headerWith(const std::string& name) {
  return "@SQ\tSN:chrA\tLN:1000\n@SQ\tSN:" + name + "\tLN:1000\nr1\t0\tchrA\t101\t60\t10M\t*\t0\t0\t*\t*\n";
}

std::string refusedName(const std::string& tool, const std::string& where, const BadName& bad) {
  return tool + ": " + where + "chromosome name '" + shown(bad.name) + "' " + bad.problem + "\n";
}

struct Source {
  std::string label;
  Medium medium;
  bool needsSamtools = false;
  // Writes the inputs that bring the name in and gives the run.
  std::function<Refused(const TempDir&, const BadName&)> prepare;
};

const Source Sources[] = {
    {"TesselbinSizesFile", Medium::BlankSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("genome.sizes"), "chrA\t1000\n" + bad.name + "\t1000\n");
       writeFile(dir.file("reads.bed"), "chrA\t100\t150\tr\t0\t+\n");
       return Refused{TESSELBIN_PROGRAM,
                  {"--bed", "--sizes", "genome.sizes", "--bin-size", "100", "-o", OutputFolder, "reads.bed"},
                  refusedName("tesselbin", "genome.sizes: ", bad)};
     }},
    {"TesselbinBamHeader", Medium::HeaderField, true,
     [](const TempDir& dir, const BadName& bad) {
       const std::string bam = bamOf(dir, headerWith(bad.name));
       return Refused{TESSELBIN_PROGRAM, {"--bin-size", "100", "-o", OutputFolder, bam},
                  refusedName("tesselbin", "reads.bam: ", bad)};
     }},
    // The workflow makes its file names from this list.
    {"TesselbinListOfABamHeader", Medium::HeaderField, true,
     [](const TempDir& dir, const BadName& bad) {
       const std::string bam = bamOf(dir, headerWith(bad.name));
       return Refused{TESSELBIN_PROGRAM, {"--list-chromosomes", bam}, refusedName("tesselbin", "reads.bam: ", bad)};
     }},
    {"TesselfitFolder", Medium::BlankSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeBinFolder(dir, bad.name);
       return Refused{TESSELFIT_PROGRAM, {"count", "nest/deeper/fitted.params", "bins"},
                  refusedName("tesselfit", "bins/chrom.sizes: ", bad)};
     }},
    {"TesseldomainFolder", Medium::BlankSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeBinFolder(dir, bad.name);
       writeFile(dir.file("domain.params"), DomainParameters);
       return Refused{TESSELDOMAIN_PROGRAM, {"domain.params", "bins", "chrA", "nest/deeper/chrA.result"},
                  refusedName("tesseldomain", "bins/chrom.sizes: ", bad)};
     }},
    // The batch line's name meets the name rule before it is looked up in the folder's list.
    {"TesseldomainBatchFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeBinFolder(dir, std::nullopt);
       writeFile(dir.file("domain.params"), DomainParameters);
       writeFile(dir.file("batch.txt"), "chrA\tnest/deeper/chrA.result\n" + bad.name + "\tnest/deeper/x.result\n");
       return Refused{TESSELDOMAIN_PROGRAM, {"--batch", "batch.txt", "domain.params", "bins"},
                  refusedName("tesseldomain", "batch.txt:2: ", bad)};
     }},
    {"TesselregionsBatchFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("chrA.result"), "0\t1\t0.5\t3\n");
       writeFile(dir.file("batch.txt"), "chrA\tchrA.result\n" + bad.name + "\tchrA.result\n");
       return Refused{TESSELREGIONS_PROGRAM, {"--batch", "batch.txt", "-o", "nest/deeper/track.bed", "100"},
                  refusedName("tesselregions", "batch.txt:2: ", bad)};
     }},
    // The sizes file lists the name where it can hold it; the batch line names it.
    {"TesselregionsBigWigSizesAndBatchFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("chrA.result"), "0\t1\t0.5\t3\n");
       writeFile(dir.file("genome.sizes"),
                 "chrA\t1000\n" + (carries(Medium::BlankSeparated, bad.name) ? bad.name + "\t1000\n" : std::string()));
       writeFile(dir.file("batch.txt"), "chrA\tchrA.result\n" + bad.name + "\tchrA.result\n");
       return Refused{TESSELREGIONS_PROGRAM,
                  {"--bigwig", "nest/deeper/track.bw", "--sizes", "genome.sizes", "--bin-size", "100", "--batch",
                   "batch.txt"},
                  refusedName("tesselregions", "batch.txt:2: ", bad)};
     }},
    {"TesselregionsBigWigArgument", Medium::Argument, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("chrA.result"), "0\t1\t0.5\t3\n");
       writeFile(dir.file("genome.sizes"),
                 "chrA\t1000\n" + (carries(Medium::BlankSeparated, bad.name) ? bad.name + "\t1000\n" : std::string()));
       return Refused{TESSELREGIONS_PROGRAM,
                  {"--bigwig", "nest/deeper/track.bw", "--sizes", "genome.sizes", "--bin-size", "100",
                   "chrA=chrA.result", bad.name + "=chrA.result"},
                  refusedName("tesselregions", "", bad)};
     }},
    {"TesselregionsArgument", Medium::Argument, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("chrA.result"), "0\t1\t0.5\t3\n");
       Refused run{TESSELREGIONS_PROGRAM, {"chrA.result", bad.name, "100", "-o", "nest/deeper/track.bed"},
               refusedName("tesselregions", "", bad)};
       run.refusal.insert(run.refusal.size() - 1, " (see tesselregions --help)");
       return run;
     }},
    // RESULT with --probabilities: the region file names the chromosome.
    {"TesselregionsRegionFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("chrA.result"), "0\t1\t0.5\t3\n");
       writeFile(dir.file("chrA.regions"), bad.name + "\t0\t100\tfg1\t3\t.\t0.5\t0.5\t3\t0.5\n");
       return Refused{TESSELREGIONS_PROGRAM,
                  {"--probabilities", "chrA.regions", "chrA.result", "-o", "nest/deeper/track.bed"},
                  refusedName("tesselregions", "chrA.regions:1: ", bad)};
     }},
    // The chromosome of the region lines, in a batch file or with --chrom.
    {"TesselBatchFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("tessel.params"), Tessel.parameters);
       writeFile(dir.file("chrA.txt"), "1\t3\n");
       writeFile(dir.file("batch.txt"), "chrA.txt\tnest/deeper/a.result\t10\tnest/deeper/a.regions\tchrA\n"
                                        "chrA.txt\tnest/deeper/b.result\t10\tnest/deeper/b.regions\t" +
                                            bad.name + "\n");
       return Refused{TESSEL_PROGRAM, {"--batch", "batch.txt", "tessel.params", "100"},
                  "Malformed line 2 of batch file batch.txt: invalid chromosome name \"" + shown(bad.name) + "\"\n",
                  true};
     }},
    {"TesselminusBatchFile", Medium::TabSeparated, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("minus.params"), Minus.parameters);
       writeFile(dir.file("chrA.txt"), "1\t3\n");
       writeFile(dir.file("batch.txt"), "chrA.txt\tnest/deeper/b.result\t10\tnest/deeper/b.regions\t" + bad.name + "\n");
       return Refused{TESSELMINUS_PROGRAM, {"--batch", "batch.txt", "minus.params", "100"},
                  "Malformed line 1 of batch file batch.txt: invalid chromosome name \"" + shown(bad.name) + "\"\n",
                  true};
     }},
    {"TesselChromOption", Medium::Argument, false,
     [](const TempDir& dir, const BadName& bad) {
       writeFile(dir.file("tessel.params"), Tessel.parameters);
       writeFile(dir.file("chrA.txt"), "1\t3\n");
       return Refused{TESSEL_PROGRAM,
                  {"--regions", "nest/deeper/a.regions", "--chrom", bad.name, "chrA.txt", "tessel.params",
                   "nest/deeper/a.result", "100", "10"},
                  "Invalid chromosome name \"" + shown(bad.name) + "\"\n", true};
     }},
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.label; }

class ChromosomeNames : public testing::TestWithParam<Source> {};

TEST_P(ChromosomeNames, AreRefusedAndNothingIsWritten) {
  const Source& source = GetParam();
  if (source.needsSamtools && !haveCommand("samtools")) GTEST_SKIP() << "samtools is not installed (Debian package samtools)";
  int tried = 0;
  for (const BadName& bad : BadNames) {
    if (!carries(source.medium, bad.name)) continue;
    ++tried;
    const std::string trace = "name " + PrintToString(bad.name);
    TempDir dir;
    fs::create_directories(dir.file("nest/deeper"));
    const Refused run = source.prepare(dir, bad);
    const std::map<std::string, std::intmax_t> before = listing(dir);
    const Outcome outcome = runIn(dir, run.program, run.args);
    EXPECT_EQ(outcome.status, 1) << trace;
    EXPECT_EQ(run.onStandardOutput ? outcome.out : outcome.err, run.refusal) << trace;
    EXPECT_EQ(run.onStandardOutput ? outcome.err : outcome.out, "") << trace;
    EXPECT_EQ(listing(dir), before) << trace << ": the files below the scratch folder changed";
  }
  EXPECT_GE(tried, 8) << "names this source can carry";
}

INSTANTIATE_TEST_SUITE_P(Sources, ChromosomeNames, testing::ValuesIn(Sources),
                         [](const testing::TestParamInfo<Source>& info) { return info.param.label; });

// Only the chromosomes binned meet the rule: a header may list others.
TEST(ChromosomeNamesNotBinned, AreNoObstacle) {
  if (!haveCommand("samtools")) GTEST_SKIP() << "samtools is not installed (Debian package samtools)";
  TempDir dir;
  fs::create_directories(dir.file("nest/deeper"));
  const std::string bam = bamOf(dir, headerWith("../../../x"));
  const std::map<std::string, std::intmax_t> before = listing(dir);
  const Outcome outcome = runIn(dir, TESSELBIN_PROGRAM, {"--bin-size", "100", "--chromosomes", "chrA", "-o", OutputFolder, bam});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::map<std::string, std::intmax_t> after = listing(dir);
  std::vector<std::string> written;
  for (const auto& [path, size] : after)
    if (!before.count(path)) written.push_back(path);
  const std::vector<std::string> expected = {OutputFolder, OutputFolder + "/chrA.txt", OutputFolder + "/chrom.sizes",
                                             OutputFolder + "/summary.tsv"};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(readFile(dir.file(OutputFolder + "/chrom.sizes")), "chrA\t1000\n");
}

}  // namespace
