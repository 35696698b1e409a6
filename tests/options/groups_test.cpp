// The options that several tools share, as each tool that takes them reads
// them: --threads in one range, the options of a run of the chain under one
// set of rules (the programs' lines, the tools' usage errors), and the batch
// files of tesseldomain and tesselregions under one set of checks.
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string Genome = std::string(TESSEL_SOURCE_DIR) + "/examples/genome/";
const std::string Examples = std::string(TESSEL_SOURCE_DIR) + "/examples/";

// The example genome's counts beside its control's (bins/) and a domain model
// fitted to them (domain.params), the inputs of tesselfit domain and tesseldomain.
void writeDomainInputs(const TempDir& dir) {
  const Outcome binned =
      runIn(dir, TESSELBIN_PROGRAM, {"--control-counts", "-o", "bins", Genome + "treatment.bam", Genome + "control.bam"});
  ASSERT_EQ(binned.status, 0) << binned.err;
  const Outcome fitted = runIn(dir, TESSELFIT_PROGRAM, {"--max-iterations", "2", "domain", "domain.params", "bins"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
}

// A tool's run with --threads N ({n} in the arguments) and the files it writes.
struct ThreadedRun {
  std::string tool;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> outputs;
};

std::vector<std::string> filledIn(std::vector<std::string> args, const std::string& n) {
  for (std::string& arg : args)
    for (size_t at = arg.find("{n}"); at != std::string::npos; at = arg.find("{n}")) arg.replace(at, 3, n);
  return args;
}

// 0 works as 1 (tesselbin always took it), and 256 is the most in every tool:
// the files are those of one thread; beyond the range the refusal is the same.
TEST(Threads, OneRangeInEveryToolThatTakesThem) {
  TempDir dir;
  writeDomainInputs(dir);
  const ThreadedRun runs[] = {
      {"tesselbin", TESSELBIN_PROGRAM,
       {"--threads", "{n}", "--control-counts", "-o", "bins{n}", Genome + "treatment.bam", Genome + "control.bam"},
       {"bins{n}/chr1.txt", "bins{n}/chr2.control.txt", "bins{n}/summary.tsv"}},
      {"tesselfit", TESSELFIT_PROGRAM,
       {"--threads", "{n}", "--max-iterations", "2", "domain", "fitted{n}.params", "bins"},
       {"fitted{n}.params"}},
      {"tesseldomain", TESSELDOMAIN_PROGRAM,
       {"--threads", "{n}", "--posterior", "--regions", "chr1{n}.regions", "domain.params", "bins", "chr1", "chr1{n}.result"},
       {"chr1{n}.result", "chr1{n}.regions"}},
  };
  for (const ThreadedRun& run : runs) {
    SCOPED_TRACE(run.tool);
    const Outcome one = runIn(dir, run.program, filledIn(run.args, "1"));
    ASSERT_EQ(one.status, 0) << one.err;
    for (const std::string n : {"0", "256"}) {
      const Outcome many = runIn(dir, run.program, filledIn(run.args, n));
      ASSERT_EQ(many.status, 0) << n << ": " << many.err;
      const std::vector<std::string> outputs = filledIn(run.outputs, n), ones = filledIn(run.outputs, "1");
      for (size_t k = 0; k < outputs.size(); ++k)
        EXPECT_EQ(readFile(dir.file(outputs[k])), readFile(dir.file(ones[k]))) << outputs[k];
    }
    for (const std::string n : {"257", "-1", "2x"}) {
      const Outcome refused = runIn(dir, run.program, filledIn(run.args, n));
      EXPECT_EQ(refused.status, 1) << n;
      EXPECT_EQ(refused.err, run.tool + ": --threads must be a whole number from 0 to 256, got '" + n + "' (see " +
                                 run.tool + " --help)\n");
      EXPECT_EQ(refused.out, "");
      EXPECT_FALSE(std::filesystem::exists(dir.file(filledIn(run.outputs, n)[0]))) << n;
    }
    const Outcome help = runIn(dir, run.program, {"--help"});
    EXPECT_NE(help.out.find("--threads N"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("work on N threads, 0 to 256 (0 works as 1; default: TESSEL_THREADS, or the cores, at most 8)"),
              std::string::npos)
        << help.out;
  }
}

// tessel and tesselminus print a refusal as it stands on standard output,
// tesseldomain the usage error on standard error: one rule, two forms.
TEST(ChainRunOptions, OneRuleInThePrograms) {
  const struct {
    std::string name;
    std::vector<std::string> options;
    std::string programsLine;
    std::string toolsWhat;
  } cases[] = {
      {"SeedBeyondItsRange", {"--seed", "4294967296"}, "Invalid seed 4294967296 (0 to 4294967295)",
       "--seed must be a whole number from 0 to 4294967295, got '4294967296'"},
      {"SeedOfLetters", {"--seed", "1e3"}, "Invalid seed 1e3 (0 to 4294967295)",
       "--seed must be a whole number from 0 to 4294967295, got '1e3'"},
      {"PathsZero", {"--regions", "g", "--paths", "0"}, "Invalid path count 0 (1 or more)",
       "--paths must be a whole number from 1 to 2147483647, got '0'"},
      {"SeedWithPosterior", {"--posterior", "--seed", "1"}, "--seed is for sampled runs, not with --posterior",
       "--seed is for sampled runs, not with --posterior"},
      {"PathsWithPosterior", {"--posterior", "--regions", "g", "--paths", "2"},
       "--paths is for sampled runs, not with --posterior", "--paths is for sampled runs, not with --posterior"},
      {"PathsWithoutRegions", {"--paths", "2"}, "--paths needs --regions", "--paths needs --regions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string program : {TESSEL_PROGRAM, TESSELMINUS_PROGRAM}) {
      std::vector<std::string> args = c.options;
      const std::string parameters = Examples + (program == TESSEL_PROGRAM ? "tessel.params" : "tesselminus.params");
      for (const std::string& a : {Examples + "counts.txt", parameters, std::string("res"), std::string("200"),
                                   std::string("5000")})
        args.push_back(a);
      const Outcome run = runIn(dir, program, args);
      EXPECT_EQ(run.out, c.programsLine + "\n") << program;
      EXPECT_EQ(run.err, "") << program;
      EXPECT_EQ(run.status, 1) << program;
    }
    std::vector<std::string> args = c.options;
    for (const char* a : {"domain.params", "bins", "chr1", "res"}) args.push_back(a);
    const Outcome domain = runIn(dir, TESSELDOMAIN_PROGRAM, args);
    EXPECT_EQ(domain.err, "tesseldomain: " + c.toolsWhat + " (see tesseldomain --help)\n");
    EXPECT_EQ(domain.out, "");
    EXPECT_EQ(domain.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("res")));
  }
}

// The same line of a batch file is refused in the same words by both tools
// that read CHROM, RESULT and an optional region file, before any run.
TEST(BatchFile, OneSetOfChecksInBothTools) {
  TempDir dir;
  writeDomainInputs(dir);
  const struct {
    std::string name;
    std::string batch;
    std::string what;
  } cases[] = {
      {"OneField", "chr1\tr1\n\nchr2\n", "b:3: expected CHROM, RESULT and an optional region file, tab-separated"},
      {"FourFields", "# chromosome, result, regions\nchr1\tr1\tg1\tx\n",
       "b:2: expected CHROM, RESULT and an optional region file, tab-separated"},
      {"ChromosomeName", "chr1\tr1\nchr 2\tr2\n", "b:2: chromosome name 'chr 2' holds white space or a control character"},
      {"ChromosomeAsAPath", "../chr1\tr1\n", "b:1: chromosome name '../chr1' cannot be used as a file name"},
      {"EmptyResult", "chr1\t\tg1\n", "b:1: the result file name is empty"},
      {"EmptyRegionFile", "chr1\tr1\t\r\n", "b:1: the region file name is empty"},
      {"GivenTwice", "chr1\tr1\nchr2\tr2\nchr1\tr3\n", "b:3: chromosome chr1 is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("b"), c.batch);
    const Outcome domain = runIn(dir, TESSELDOMAIN_PROGRAM, {"--batch", "b", "domain.params", "bins"});
    EXPECT_EQ(domain.err, "tesseldomain: " + c.what + "\n");
    EXPECT_EQ(domain.status, 1);
    const Outcome regions = runIn(dir, TESSELREGIONS_PROGRAM, {"--batch", "b", "200"});
    EXPECT_EQ(regions.err, "tesselregions: " + c.what + "\n");
    EXPECT_EQ(regions.out, "");
    EXPECT_EQ(regions.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("r1")));
  }
  // Only tesseldomain has a list to hold the chromosomes to: its folder's.
  writeFile(dir.file("b"), "chr1\tr1\nchrM\tr2\n");
  const Outcome unlisted = runIn(dir, TESSELDOMAIN_PROGRAM, {"--batch", "b", "domain.params", "bins"});
  EXPECT_EQ(unlisted.err, "tesseldomain: b:2: chromosome chrM is not listed in bins/chrom.sizes\n");
  EXPECT_EQ(unlisted.status, 1);
}

}  // namespace
