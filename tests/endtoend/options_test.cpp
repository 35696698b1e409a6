// The options of both programs as users give them: --seed against the frozen
// clock, --posterior, --regions with --chrom and --paths, --, and the refusals.
#include "countmodel.hpp"
#include "commandline.hpp"
#include "countparameters.hpp"
#include "parameters.hpp"
#include "pathfinders.hpp"

#include "examples.hpp"
#include "programs.hpp"
#include "tempdir.hpp"
#include "testedprograms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tessel;

namespace {

// Holds addresses, so it can be built before the two program objects are initialised. The
// table-driven tests below loop over it, so a new case in a table is run against both programs.
const std::vector<const TestedProgram*> BothPrograms = {&Tessel, &Minus};

// Puts the options in front, because option parsing ends at the first plain argument. The defaults
// are observation file, parameter file, result file, bin size 200 and a chromosome of 10 bins. A
// caller that wants to change one of them has to pass all five.
std::vector<std::string> withArguments(std::vector<std::string> options, std::vector<std::string> arguments = {
                                                                             "obs", "params", "res", "200", "10"}) {
  options.insert(options.end(), arguments.begin(), arguments.end());
  return options;
}

// The names obs and params are the ones that withArguments puts on the command line by default.
// The parameter text comes from the program under test, since the two programs take different
// parameters.
void writeInputs(const TempDir& dir, const TestedProgram& p, const std::string& observations) {
  writeFile(dir.file("obs"), observations);
  writeFile(dir.file("params"), p.parameters);
}

// The console text of a run that read n observations and got through its model. A run that fails
// later, at its output files, prints this text first, so tests append the error line to it.
std::string success(const TestedProgram& p, int n) { return p.parameterLines + counted(n) + p.modelLines; }

// The epoch second of the frozen clock is passed as --seed, so both runs must draw the same random
// numbers. A third run with the seed one higher shows that the seed reaches the sampler: if --seed
// were ignored, the equality alone would not reveal it.
TEST(Seed, TheClockValueOfAFrozenRunGivesThatRunByteForByte) {
  if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  TempDir dir;
  for (const ExampleRun& example : {CountExample, DifferenceExample}) {
    const std::vector<std::string> args = {example.observations, example.parameters, "frozen", "200", "5000"};
    // The fourth argument goes in front of the command and sets the time the program sees. The
    // three runs write to different result names, so their files can be compared afterwards.
    const Outcome frozen = runIn(dir, example.program, args, frozenAt(FrozenTime));
    const Outcome seeded = runIn(
        dir, example.program, withArguments({"--seed", std::to_string(FrozenEpoch)}, {args[0], args[1], "seeded", "200", "5000"}));
    const Outcome other = runIn(
        dir, example.program, withArguments({"--seed", std::to_string(FrozenEpoch + 1)}, {args[0], args[1], "other", "200", "5000"}));
    ASSERT_EQ(frozen.status, 0) << frozen.out;
    EXPECT_EQ(seeded.status, 0);
    EXPECT_EQ(seeded.out, frozen.out);
    // Two empty files would also compare equal, so the frozen run must have produced rows before
    // the comparison below means anything.
    EXPECT_FALSE(readFile(dir.file("frozen")).empty());
    EXPECT_EQ(readFile(dir.file("seeded")), readFile(dir.file("frozen"))) << example.name;
    EXPECT_NE(readFile(dir.file("other")), readFile(dir.file("frozen"))) << example.name;
  }
}

// Runs the example once sampled and twice with --posterior. The console text must be the same in
// both modes, while the result file is compared between the two posterior runs and then parsed row
// by row.
TEST(Posterior, SameConsoleLinesAndTheSameFileOnEveryRun) {
  TempDir dir;
  for (const ExampleRun& example : {CountExample, DifferenceExample}) {
    const std::vector<std::string> args = {example.observations, example.parameters, "sampled", "200", "5000"};
    const Outcome sampled = runIn(dir, example.program, args);
    const Outcome first = runIn(dir, example.program, withArguments({"--posterior"}, {args[0], args[1], "first", "200", "5000"}));
    // No clock: another second changes nothing.
    const std::string later = haveCommand("faketime") ? frozenAt("2026-03-01 12:00:00") : "";
    // Without faketime the prefix is empty and this is a plain second run, so the repeat is still
    // checked but under the ordinary clock.
    const Outcome again =
        runIn(dir, example.program, withArguments({"--posterior"}, {args[0], args[1], "again", "200", "5000"}), later);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, sampled.out);
    EXPECT_EQ(again.out, sampled.out);
    const std::string result = readFile(dir.file("first"));
    EXPECT_EQ(readFile(dir.file("again")), result);
    // The result file's format: the Viterbi state and a posterior above the threshold.
    std::istringstream lines(result);
    int count = 0, foreground = 0;
    // The row counter advances in the loop header, so it counts rows that passed the ASSERT on
    // their format.
    for (std::string line; std::getline(lines, line); ++count) {
      int32_t bin, state, value;
      double probability;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%lf\t%d", &bin, &state, &probability, &value), 4) << line;
      EXPECT_TRUE(state == 0 || state == 1) << line;
      EXPECT_TRUE(probability > 0.01 && probability <= 1) << line;
      // The state was just checked to be 0 or 1, so the sum is the number of foreground rows.
      foreground += state;
    }
    EXPECT_GT(count, 100) << example.name;
    // Keeps the row checks from passing on a file with no rows, or with background rows alone.
    EXPECT_GT(foreground, 100) << example.name;
  }
}

// Certain data, so that both modes find the same regions with P exactly 1:
// bin 0 is background whatever its value; regions at bin 1, one bin long, at
// the last bin, and over the whole chromosome after bin 0.
struct RegionCase {
  std::string name;
  std::string observations;
  std::vector<std::string> options;
  // The whole expected region file. Bins become half-open base ranges at bin size 200: bins 4 and
  // 5 give 800 to 1200, and bin 9 gives 1800 to 2000.
  std::string regions;
};

// With certain data the drawn path does not depend on the seed, so the sampled mode can run on the
// ordinary clock and still be compared exactly. In WholeChromosomeNamed the value 146.667 is the
// mean over bins 1 to 9, (8 * 150 + 120) / 9; bin 0 is left out although it also holds 150.
TEST(Regions, CertainRegionsInBothModes) {
  const std::vector<RegionCase> cases = {
      {"AtBinOneOneBinAndAtTheLastBin", "0 150\n1 150\n4 150\n5 150\n9 150\n", {},
       "chrom\t200\t400\tfg1\t1000\t.\t1\t1\t150\t0\n"
       "chrom\t800\t1200\tfg2\t1000\t.\t1\t1\t150\t0\n"
       "chrom\t1800\t2000\tfg3\t1000\t.\t1\t1\t150\t0\n"},
      {"WholeChromosomeNamed", "0 150\n1 150\n2 150\n3 150\n4 150\n5 150\n6 150\n7 150\n8 150\n9 120\n",
       {"--chrom", "chr2"}, "chr2\t200\t2000\tfg1\t1000\t.\t1\t1\t146.667\t0\n"},
      {"NoRegion", "", {}, ""},
  };
  for (const TestedProgram* p : BothPrograms)
    for (const RegionCase& c : cases)
      for (const std::vector<std::string>& mode :
           {std::vector<std::string>{"--posterior"}, {}, {"--paths", "3", "--seed", "5"}}) {
        // A new directory for each combination, so a region file left by an earlier run cannot
        // satisfy the comparison.
        TempDir dir;
        writeInputs(dir, *p, c.observations);
        std::vector<std::string> options = {"--regions", "regions"};
        options.insert(options.end(), mode.begin(), mode.end());
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Outcome run = runIn(dir, p->path, withArguments(options));
        // The sampled mode is an empty list, so it has to be tested for before mode[0] is read.
        const std::string trace = p->name + " " + c.name + " " + (mode.empty() ? "sampled" : mode[0]);
        EXPECT_EQ(run.status, 0) << trace << run.out;
        EXPECT_EQ(readFile(dir.file("regions")), c.regions) << trace;
      }
}

// Both runs use seed 99, so any difference in the console text or the result file must come from
// --regions and --paths. The extra paths therefore have to be drawn without changing the random
// numbers the first path uses.
TEST(Regions, FurtherPathsLeaveTheFirstPathAndItsFileAsTheyAre) {
  TempDir dir;
  for (const ExampleRun& example : {CountExample, DifferenceExample}) {
    const Outcome alone =
        runIn(dir, example.program, {"--seed", "99", example.observations, example.parameters, "alone", "200", "5000"});
    const Outcome weighed = runIn(dir, example.program,
                                  {"--seed", "99", "--regions", "regions", "--paths", "40", example.observations,
                                   example.parameters, "weighed", "200", "5000"});
    EXPECT_EQ(weighed.status, 0) << weighed.out;
    EXPECT_EQ(weighed.out, alone.out);
    EXPECT_EQ(readFile(dir.file("weighed")), readFile(dir.file("alone"))) << example.name;
    // The regions are the first path's runs of state 1, each weighed by a share of 40.
    std::istringstream lines(readFile(dir.file("regions")));
    int regions = 0;
    for (std::string line; std::getline(lines, line); ++regions) {
      // Sixteen characters leave room for the terminating zero after the 15 that %15s can store.
      char chrom[16], name[16];
      long start, end;
      int score;
      double p;
      ASSERT_EQ(std::sscanf(line.c_str(), "%15s\t%ld\t%ld\t%15s\t%d\t.\t%lf", chrom, &start, &end, name, &score, &p), 6);
      // Names are numbered from 1 in file order, and the row counter starts at 0.
      EXPECT_EQ(std::string(name), "fg" + std::to_string(regions + 1));
      // A share is a whole number of paths out of 40, so p * 40 must be an integer: 0.375 gives
      // 15. Such shares have at most three decimals, which is why the printed text loses nothing
      // and the tolerance can be this tight.
      EXPECT_NEAR(p * 40, std::round(p * 40), 1e-9) << line;
      // The first path is one of the 40 and contains the region itself, so a share cannot fall
      // below 1/40 = 0.025.
      EXPECT_GE(p, 1.0 / 40) << line;
    }
    EXPECT_GT(regions, 3);
  }
}

// The share of 2000 sampled paths against the exact probability of the same
// regions, computed by the posterior code, on a chain simulated from the model.
TEST(Regions, SharesOfSampledPathsMatchTheExactProbability) {
  TempDir dir;
  const int32_t L = 100000, binSize = 20;
  // enter 0.0004, width 40 bins, rates 5 and 0.5.
  const std::string parameters = "500\n20\n1.116\n800\n0\n1\n";
  writeFile(dir.file("params"), parameters);
  // Turns the parameter file into per-bin values for this bin size. The same rates and transitions
  // drive the simulation here and the exact computation further down.
  const CountValues values = countValues(readParameters(dir.file("params"), CountParameterCount), binSize);
  // A fixed seed here and --seed 7 for the program keep the test repeatable, so a deviation near
  // the limit does not come and go between runs.
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::poisson_distribution<int> background(values.rates.background), foreground(values.rates.foreground);
  std::vector<int32_t> chain(L);
  std::string observations;
  // Starts at bin 1 with state 0, since bin 0 is background by definition; its count stays at the
  // 0 the vector was filled with.
  for (int32_t i = 1, state = 0; i < L; ++i) {
    // One uniform draw decides the next state. In the foreground it is compared with the stay
    // probability, in the background with the enter probability: at enter 0.0004 a draw of 0.0003
    // opens a region and 0.3 does not.
    state = uniform(random) < (state ? values.transition.stay : values.transition.enter) ? 1 : 0;
    chain[i] = state ? foreground(random) : background(random);
    // The observation file is sparse, so zero counts are left out of it. They remain in chain,
    // because the exact computation needs a value for every bin.
    if (chain[i] != 0) observations += std::to_string(i) + " " + std::to_string(chain[i]) + "\n";
  }
  writeFile(dir.file("obs"), observations);
  const Outcome run = runIn(dir, TESSEL_PROGRAM, {"--seed", "7", "--regions", "regions", "--paths", "2000", "obs",
                                                  "params", "res", std::to_string(binSize), std::to_string(L)});
  ASSERT_EQ(run.status, 0) << run.out;
  RegionList regions;
  std::vector<double> shares;
  std::istringstream lines(readFile(dir.file("regions")));
  for (std::string line; std::getline(lines, line);) {
    long start, end;
    double share;
    // The literal chrom is the name written when --chrom is not given. The region name and the
    // score are matched but not stored, so three conversions are counted and not five.
    ASSERT_EQ(std::sscanf(line.c_str(), "chrom\t%ld\t%ld\t%*s\t%*d\t.\t%lf", &start, &end, &share), 3) << line;
    // Goes from half-open bases back to inclusive bins: 200 to 400 at bin size 20 becomes first 10
    // and last 19. The log probability starts as a placeholder and is filled in by
    // posteriorMarginals below.
    regions.push_back(Region{static_cast<int32_t>(start / binSize), static_cast<int32_t>(end / binSize - 1), 0.0});
    // Kept in step with regions, so index r means the same region in both lists.
    shares.push_back(share);
  }
  // Too few regions would make the comparison below say little, and none would let it pass unseen.
  ASSERT_GT(regions.size(), 20u);
  BinValueArray binValues(L);
  for (int32_t i = 0; i < L; ++i) binValues[i] = chain[i];
  ForegroundProbabilityArray posterior(L);
  // The call is made for its last argument: RegionPosteriorSum writes the log probability of each
  // region back into regions. The marginals in posterior are not read here.
  posteriorMarginals(binValues, CountEmissionModel(values.rates), values.transition.table, posterior,
                     RegionPosteriorSum(regions));
  for (size_t r = 0; r < regions.size(); ++r) {
    const double p = std::exp(regions[r].logProbability);
    // The binomial standard error, at least that of one path in the 2000.
    const double standardError = std::sqrt(std::max(p * (1 - p), 1.0 / 2000) / 2000);
    EXPECT_LE(std::abs(shares[r] - p), 3 * standardError)
        << "bins " << regions[r].first << ".." << regions[r].last << ": share " << shares[r] << ", exact " << p;
  }
}

struct Refused {
  std::string name;
  // The complete command line, plain arguments included, so a case can also leave some out or put
  // them in the wrong order.
  std::vector<std::string> args;
  // The entire console output expected, compared exactly, so a stray extra line fails the case
  // too.
  std::string line;
};

// SeedWithoutValue passes --seed alone, because with arguments behind it the option would take obs
// as its value. In OptionsAfterTheArguments the option parsing has ended at obs, so --posterior
// lands in the fifth position and is read as the chromosome size.
TEST(Options, RefusalsAndTheEndOfTheOptions) {
  const std::vector<Refused> cases = {
      {"SeedWithoutValue", {"--seed"}, "Option --seed needs a value\n"},
      {"SeedNegative", withArguments({"--seed", "-1"}), "Invalid seed -1 (0 to 4294967295)\n"},
      {"SeedBeyond32Bits", withArguments({"--seed", "4294967296"}), "Invalid seed 4294967296 (0 to 4294967295)\n"},
      {"SeedWithLetters", withArguments({"--seed", "12a"}), "Invalid seed 12a (0 to 4294967295)\n"},
      // Given again, the later value wins, but every value meets the rule.
      {"SeedInvalidBeforeAValidOne", withArguments({"--seed", "x", "--seed", "1"}), "Invalid seed x (0 to 4294967295)\n"},
      {"PathsInvalidBeforeAValidOne", withArguments({"--regions", "r", "--paths", "0", "--paths", "2"}),
       "Invalid path count 0 (1 or more)\n"},
      {"ChromInvalidBeforeAValidOne", withArguments({"--regions", "r", "--chrom", "chr 1", "--chrom", "chr1"}),
       "Invalid chromosome name \"chr 1\"\n"},
      {"PathsZero", withArguments({"--regions", "r", "--paths", "0"}), "Invalid path count 0 (1 or more)\n"},
      {"PathsWithoutRegions", withArguments({"--paths", "3"}), "--paths needs --regions\n"},
      {"ChromWithoutRegions", withArguments({"--chrom", "chr1"}), "--chrom needs --regions\n"},
      {"ChromWithBlank", withArguments({"--regions", "r", "--chrom", "chr 1"}), "Invalid chromosome name \"chr 1\"\n"},
      {"ChromWithLineFeed", withArguments({"--regions", "r", "--chrom", "chr\n1"}), "Invalid chromosome name \"chr\\n1\"\n"},
      {"SeedWithPosterior", withArguments({"--posterior", "--seed", "1"}), "--seed is for sampled runs, not with --posterior\n"},
      {"PathsWithPosterior", withArguments({"--posterior", "--regions", "r", "--paths", "2"}),
       "--paths is for sampled runs, not with --posterior\n"},
      {"OptionsAfterTheArguments", {"obs", "params", "res", "200", "--posterior"}, "Invalid chromosome size --posterior\n"},
      {"TooFewArgumentsAfterOptions", {"--posterior", "obs", "params", "res", "200"}, UsageText},
  };
  for (const TestedProgram* p : BothPrograms)
    for (const Refused& c : cases) {
      TempDir dir;
      // The inputs are valid, so the refusal can only come from the command line.
      writeInputs(dir, *p, "3 150\n");
      const Outcome run = runIn(dir, p->path, c.args);
      EXPECT_EQ(run.out, c.line) << p->name << " " << c.name;
      EXPECT_EQ(run.status, 1) << p->name << " " << c.name;
      // The refusal has to come before the result file is opened, since opening it for writing
      // would already create it.
      EXPECT_FALSE(std::filesystem::exists(dir.file("res"))) << p->name << " " << c.name;
    }
}

// With options, an output that is an input or the other output, however it
// is named, is refused before anything is read or written. Without options
// the run is as it has always been: the result file is opened only once the
// observations are read.
TEST(Options, AnOutputThatIsAnotherFileOfTheRunIsRefused) {
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"RegionsTheResultFile", withArguments({"--regions", "res"}),
       "ERROR: Region file res is the same file as the result file res\n"},
      {"RegionsTheResultFileByAnotherName", withArguments({"--regions", "./res"}),
       "ERROR: Region file ./res is the same file as the result file res\n"},
      {"RegionsTheResultFileNotThereYet", withArguments({"--regions", "sub/../new"}, {"obs", "params", "new", "200", "10"}),
       "ERROR: Region file sub/../new is the same file as the result file new\n"},
      {"RegionsTheObservationFile", withArguments({"--regions", "obs"}),
       "ERROR: Region file obs is the same file as the observation file obs\n"},
      {"RegionsTheParameterFileThroughALink", withArguments({"--regions", "link"}),
       "ERROR: Region file link is the same file as the parameter file params\n"},
      {"ResultTheObservationFile", withArguments({"--seed", "1"}, {"obs", "params", "./obs", "200", "10"}),
       "ERROR: Result file ./obs is the same file as the observation file obs\n"},
      {"ResultTheParameterFile", withArguments({"--posterior", "--regions", "r"}, {"obs", "params", "link", "200", "10"}),
       "ERROR: Result file link is the same file as the parameter file params\n"},
  };
  for (const TestedProgram* p : BothPrograms)
    for (const auto& c : cases) {
      TempDir dir;
      writeInputs(dir, *p, "3 150\n");
      // sub must exist for sub/../new to resolve to new in the directory above.
      std::filesystem::create_directory(dir.file("sub"));
      // A relative link target is resolved from the directory holding the link, so link points to
      // the params file next to it.
      std::filesystem::create_symlink("params", dir.file("link"));
      // Gives the result file known content, so that a run which opens and truncates it before
      // refusing is caught.
      writeFile(dir.file("res"), "from before\n");
      const std::string observations = readFile(dir.file("obs")), parameters = readFile(dir.file("params"));
      const Outcome run = runIn(dir, p->path, c.args);
      EXPECT_EQ(run.out, c.line) << p->name << " " << c.name;
      EXPECT_EQ(run.status, 30) << p->name << " " << c.name;
      EXPECT_EQ(readFile(dir.file("obs")), observations) << p->name << " " << c.name;
      EXPECT_EQ(readFile(dir.file("params")), parameters) << p->name << " " << c.name;
      EXPECT_EQ(readFile(dir.file("res")), "from before\n") << p->name << " " << c.name;
      // The names new and r appear in some of the cases; in the others these two checks hold by
      // themselves.
      EXPECT_FALSE(std::filesystem::exists(dir.file("new"))) << p->name << " " << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir.file("r"))) << p->name << " " << c.name;
    }
  for (const TestedProgram* p : BothPrograms) {
    TempDir dir;
    writeInputs(dir, *p, "3 150\n");
    // The same clash without options is accepted. The observation is counted before the result
    // file is opened, so the run reports one observation and then replaces the file it came from.
    const Outcome plain = runIn(dir, p->path, {"obs", "params", "obs", "200", "10"});
    EXPECT_EQ(plain.status, 0) << p->name;
    EXPECT_EQ(plain.out, success(*p, 1)) << p->name;
    EXPECT_NE(readFile(dir.file("obs")), "3 150\n") << p->name << ": the result lines over the observations";
  }
}

// --batch FILE: each chromosome of the list run as a run of its own would be,
// one after another: the console lines of the runs in order, each result and
// region file byte for byte, sampled (frozen clock or --seed) and posterior.
TEST(Options, ABatchIsTheRunsOfItsChromosomes) {
  for (const TestedProgram* p : BothPrograms)
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--seed", "7"}, {"--posterior"}, {}, {"--paths", "5", "--seed", "3"}}) {
      TempDir dir;
      writeInputs(dir, *p, "1 3\n2 150\n3 150\n7 2\n");
      writeFile(dir.file("second"), "0 4\n5 150\n6 150\n");
      writeFile(dir.file("third"), "");
      // Recognises the --paths mode by its four words; another mode of that length would be taken
      // for it.
      const bool paths = mode.size() == 4;
      // In the --paths mode the first chromosome has no region columns, so the batch mixes
      // chromosomes with and without regions under one --paths. The comment line, the blank line
      // and the empty observation file of the third chromosome must not disturb the runs around
      // them.
      writeFile(dir.file("batch"), "# observations, result, bins, regions, chromosome\n"
                                   "obs\tone.result\t10" + std::string(paths ? "" : "\tone.regions\tchrA") + "\n\n"
                                   "second\ttwo.result\t8\ttwo.regions\tchrB\n"
                                   "third\tthree.result\t3\n");
      // Without --seed or --posterior the seed comes from the clock, so the batch and the single
      // runs have to see the same second.
      const std::string prefix = mode.empty() ? frozenAt(FrozenTime) : "";
      std::vector<std::string> batch = mode;
      for (const char* arg : {"--batch", "batch", "params", "200"}) batch.push_back(arg);
      const Outcome together = runIn(dir, p->path, batch, prefix);
      ASSERT_EQ(together.status, 0) << together.out;
      std::string console;
      const struct {
        const char* observations;
        const char* bins;
        const char* regions;
        const char* chromosome;
      } alone[] = {{"obs", "10", paths ? "" : "one.regions", "chrA"}, {"second", "8", "two.regions", "chrB"},
                   {"third", "3", "", ""}};
      for (const auto& a : alone) {
        std::vector<std::string> args = mode;
        if (*a.regions) args.insert(args.end(), {"--regions", std::string(a.regions) + ".alone", "--chrom", a.chromosome});
        // Removes the first two words of the mode, --paths and 5, and leaves --seed 3. This relies
        // on --paths standing first in the mode list and on nothing having been inserted before
        // it.
        if (!*a.regions && paths) args.erase(args.begin(), args.begin() + 2);  // --paths needs --regions
        // The single run names its result after the observation file, so one.result of the batch
        // is compared with obs.alone, and two.result with second.alone.
        args.insert(args.end(), {a.observations, "params", std::string(a.observations) + ".alone", "200", a.bins});
        const Outcome run = runIn(dir, p->path, args, prefix);
        ASSERT_EQ(run.status, 0) << run.out;
        console += run.out;
      }
      const std::string trace = p->name + (mode.empty() ? " clock" : " " + mode[0]);
      EXPECT_EQ(together.out, console) << trace;
      EXPECT_EQ(readFile(dir.file("one.result")), readFile(dir.file("obs.alone"))) << trace;
      EXPECT_EQ(readFile(dir.file("two.result")), readFile(dir.file("second.alone"))) << trace;
      EXPECT_EQ(readFile(dir.file("three.result")), readFile(dir.file("third.alone"))) << trace;
      EXPECT_EQ(readFile(dir.file("two.regions")), readFile(dir.file("two.regions.alone"))) << trace;
      // In the --paths mode the first chromosome writes no region file, so there is nothing to
      // compare.
      if (!paths) {
        EXPECT_EQ(readFile(dir.file("one.regions")), readFile(dir.file("one.regions.alone"))) << trace;
      }
    }
}

TEST(Options, ABatchFileOffTheRulesIsRefused) {
  const struct {
    std::string name;
    std::string batch;  // none: no batch file
    std::vector<std::string> args;
    std::string line;
    // Bad text in the batch file or on the command line ends with 1, and an output that clashes
    // with another file of the batch ends with 30.
    int status;
  } cases[] = {
      {"Missing", "", {"--batch", "none", "params", "200"}, "Error opening batch file none\n", 1},
      {"TwoFields", "obs\tres\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: not three or five tab-separated fields\n", 1},
      {"FourFields", "obs\tres\t10\tregions\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: not three or five tab-separated fields\n", 1},
      {"ChromosomeSize", "obs\tres\tten\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: invalid chromosome size ten\n", 1},
      {"ChromosomeName", "obs\tres\t10\tr\tchr 1\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: invalid chromosome name \"chr 1\"\n", 1},
      {"RegionFileIsTheResultFile", "obs\tres\t10\tres\tchr1\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: the region file res and the result file name one file\n", 30},
      // The whole batch is checked before the first run: every output against
      // every input and every other output, wherever they stand.
      {"ResultFileTwice", "obs\tres\t10\nobs\tres\t10\n", {"--batch", "batch", "params", "200"},
       "Malformed line 2 of batch file batch: the result file res and the result file of line 1 name one file\n", 30},
      {"ResultFileIsAnEarlierRegionFile", "obs\tr\t10\tres\tchr1\nobs\tres\t10\n", {"--batch", "batch", "params", "200"},
       "Malformed line 2 of batch file batch: the result file res and the region file of line 1 name one file\n", 30},
      {"ResultFileIsALaterRunsObservations", "obs\tres\t10\nres\tr\t10\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: the result file res would be read as the observation file of line 2\n",
       30},
      {"ResultFileIsAnEarlierRunsObservations", "obs\tr\t10\n./obs\tres\t10\nx\tobs\t10\n",
       {"--batch", "batch", "params", "200"},
       "Malformed line 3 of batch file batch: the result file obs would replace the observation file of line 1\n", 30},
      {"RegionFileIsTheParameterFile", "obs\tres\t10\tparams\tchr1\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: the region file params would replace the parameter file\n", 30},
      {"ResultFileIsTheBatchFile", "obs\tbatch\t10\n", {"--batch", "batch", "params", "200"},
       "Malformed line 1 of batch file batch: the result file batch would replace the batch file\n", 30},
      {"RegionsAsAnOption", "obs\tres\t10\n", {"--regions", "r", "--batch", "batch", "params", "200"},
       "--regions and --chrom are the batch file's columns, not options with --batch\n", 1},
      {"NoBinSize", "obs\tres\t10\n", {"--batch", "batch", "params"},
       "--batch FILE needs the parameter file and the bin size after the options\n", 1},
  };
  for (const TestedProgram* p : BothPrograms)
    for (const auto& c : cases) {
      TempDir dir;
      writeInputs(dir, *p, "3 150\n");
      // The Missing case names a file that is not there, so its batch text is empty and nothing is
      // written.
      if (!c.batch.empty()) writeFile(dir.file("batch"), c.batch);
      const Outcome run = runIn(dir, p->path, c.args);
      EXPECT_EQ(run.out, c.line) << p->name << " " << c.name;
      EXPECT_EQ(run.status, c.status) << p->name << " " << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir.file("res"))) << p->name << " " << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir.file("r"))) << p->name << " " << c.name;
      EXPECT_EQ(readFile(dir.file("obs")), "3 150\n") << p->name << " " << c.name;
      EXPECT_EQ(readFile(dir.file("params")), p->parameters) << p->name << " " << c.name;
      if (!c.batch.empty()) {
        // Matters most for ResultFileIsTheBatchFile, where a run would have overwritten its own
        // list.
        EXPECT_EQ(readFile(dir.file("batch")), c.batch) << p->name << " " << c.name;
      }
    }
}

TEST(Options, DoubleDashEndsThemAndARegionFileThatCannotBeOpenedIsRefused) {
  for (const TestedProgram* p : BothPrograms) {
    TempDir dir;
    writeInputs(dir, *p, "3 150\n");
    // A file whose name is also an option, holding one valid observation. It can be read as the
    // observation file only if -- has ended the options.
    writeFile(dir.file("--posterior"), "3 150\n");
    const Outcome dashed = runIn(dir, p->path, {"--", "--posterior", "params", "res", "200", "10"});
    EXPECT_EQ(dashed.status, 0) << dashed.out;
    EXPECT_EQ(dashed.out, success(*p, 1));
    // Bin 3, state 1, probability 1 and count 150. This file then serves as the earlier result for
    // the refused run that follows.
    EXPECT_EQ(readFile(dir.file("res")), "3\t1\t1\t150\n");
    const Outcome refused = runIn(dir, p->path, withArguments({"--posterior", "--regions", "missing/regions"}));
    // The success lines come first because the outputs are opened after the observations are read
    // and the model is set up.
    EXPECT_EQ(refused.out, success(*p, 1) + "ERROR: Unable to open file: missing/regions\n");
    EXPECT_EQ(refused.status, 30);
    // Every output is taken before one is written: the result file from before stays as it was.
    EXPECT_EQ(readFile(dir.file("res")), "3\t1\t1\t150\n");
    const Outcome fresh = runIn(dir, p->path, withArguments({"--regions", "missing/regions"}, {"obs", "params", "new", "200", "10"}));
    EXPECT_EQ(fresh.status, 30);
    // With no earlier result file, the failed run must not leave an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    // On Linux /dev/full can be opened but refuses writes as if the disk were full. This reaches
    // the write error, which has its own message, where missing/regions fails at opening.
    const Outcome full = runIn(dir, p->path, withArguments({"--regions", "/dev/full"}));
    EXPECT_EQ(full.out, success(*p, 1) + "ERROR: Unable to write file: /dev/full\n");
    EXPECT_EQ(full.status, 30);
  }
}

}  // namespace
