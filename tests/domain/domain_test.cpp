// The domain model as users run it: tesselfit domain on folders of simulated
// chains with known values, tesseldomain on the fitted file (the result and
// region files, posterior and sampled runs, bins without data), and the
// refusals of both.
#include "programs.hpp"
#include "tempdir.hpp"
#include "textlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A simulated folder: chromosomes c1.., 200 bp bins, domains of 100 bins on
// average entered once in 2000 bins, at three times the background.
struct Simulation {
  TempDir dir;
  std::string folder = dir.file("bins");
  Simulation(int chromosomes, long bins, const std::string& seed = "7") {
    std::filesystem::create_directory(folder);
    const Outcome made = runIn(dir, SIMULATEDOMAIN_PROGRAM,
                               {seed, std::to_string(bins), std::to_string(chromosomes), "0.0005", "0.99", "1", "3", "5", folder});
    EXPECT_EQ(made.status, 0) << made.err;
  }
  Outcome fit(const std::string& parameters, const std::vector<std::string>& options = {}) const {
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("domain"), parameters, folder}) args.push_back(a);
    return runIn(dir, TESSELFIT_PROGRAM, args);
  }
  Outcome run(const std::vector<std::string>& args) const { return runIn(dir, TESSELDOMAIN_PROGRAM, args); }
};

// Every file of a folder with what it holds.
std::map<std::string, std::string> filesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

// Bins of state 1 in a result file.
std::set<long> foregroundOf(const std::string& result) {
  std::set<long> bins;
  for (const std::string& line : linesOf(result)) {
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() == 4 && f[1] == "1") bins.insert(std::stol(f[0]));
  }
  return bins;
}

TEST(DomainFit, RecoversTheChainAndItsRunsFindTheDomains) {
  const Simulation s(1, 200000);
  const Outcome fitted = s.fit("fitted.params", {"--threads", "2"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.err.find("tesselfit: background level from the control's counts\n"), std::string::npos) << fitted.err;
  EXPECT_EQ(fitted.out, "");
  std::map<std::string, std::string> v = valuesOf(readFile(s.dir.file("fitted.params")));
  EXPECT_EQ(v["model"], "domain");
  EXPECT_EQ(v["background"], "control");
  EXPECT_EQ(v["bin_size"], "200");
  // The level is the larger of two window means, a little above the mean a
  // bin: the scale a little below 1. The size and the chain within 15 %.
  EXPECT_NEAR(std::stod(v["background_scale"]), 0.95, 0.06);
  EXPECT_NEAR(std::stod(v["size"]), 5, 0.75);
  EXPECT_NEAR(1 - std::stod(v["stay"]), 0.01, 0.0015);
  EXPECT_NEAR(std::stod(v["enter"]), 0.0005, 0.000075);

  // describe gives every value of the file as it stands, then what follows
  // from them: the enrichments and the mean domain length the fit's line
  // shows in six digits.
  const Outcome described = runIn(s.dir, TESSELFIT_PROGRAM, {"describe", "domain", "fitted.params"});
  ASSERT_EQ(described.status, 0) << described.err;
  std::map<std::string, std::string> d;
  std::vector<std::string> names;
  for (const std::string& line : linesOf(described.out)) {
    const std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), 2u) << line;
    names.push_back(f[0]);
    d[f[0]] = f[1];
  }
  ASSERT_EQ(names.size(), 18u) << described.out;
  EXPECT_EQ(names.front(), "model");
  EXPECT_EQ(names[14], "stay");
  for (const auto& [name, value] : v) EXPECT_EQ(d[name], value) << name;
  const double enrichment = std::stod(v["foreground_scale"]) / std::stod(v["background_scale"]);
  const double length = 200 / (1 - std::stod(v["stay"]));
  EXPECT_EQ(std::stod(d["enrichment"]), enrichment);
  EXPECT_EQ(std::stod(d["weak enrichment"]), std::stod(v["weak_scale"]) / std::stod(v["background_scale"]));
  EXPECT_EQ(std::stod(d["mean domain length"]), length);
  char shown[64];
  std::snprintf(shown, sizeof shown, "(enrichment %g)", enrichment);
  EXPECT_NE(fitted.err.find(shown), std::string::npos) << fitted.err;
  std::snprintf(shown, sizeof shown, "(domains of %g positions on average)", length);
  EXPECT_NE(fitted.err.find(shown), std::string::npos) << fitted.err;

  // The log-likelihood of every value reported never falls.
  double previous = -INFINITY;
  int iterations = 0;
  for (const std::string& line : linesOf(fitted.err)) {
    double value;
    if (std::sscanf(line.c_str(), "tesselfit: iteration %*d: log-likelihood %lf", &value) != 1) continue;
    EXPECT_GE(value, previous) << line;
    previous = value;
    ++iterations;
  }
  EXPECT_GT(iterations, 2);

  const Outcome run = s.run({"--posterior", "--regions", "c1.regions", "fitted.params", s.folder, "c1", "c1.result"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("tesseldomain: c1: 200000 bins (0 without data), "), std::string::npos) << run.err;
  std::set<long> truth;
  for (const std::string& line : linesOf(readFile(s.folder + "/c1.truth"))) truth.insert(std::stol(line));
  const std::set<long> called = foregroundOf(readFile(s.dir.file("c1.result")));
  long both = 0;
  for (long bin : called) both += truth.count(bin);
  EXPECT_GT(double(both) / double(truth.size()), 0.9) << "recall";
  EXPECT_GT(double(both) / double(called.size()), 0.9) << "precision";
  // Fewer than 1.5 regions a true domain: no domain cut into pieces.
  std::set<long> starts;
  for (long bin : truth)
    if (!truth.count(bin - 1)) starts.insert(bin);
  const std::vector<std::string> regions = linesOf(readFile(s.dir.file("c1.regions")));
  EXPECT_LT(double(regions.size()), 1.5 * double(starts.size()));
}

TEST(DomainFit, TheSameFileOnAnyNumberOfThreadsAndFromTheTreatmentAlone) {
  const Simulation s(3, 40000);
  ASSERT_EQ(s.fit("one.params", {"--threads", "1"}).status, 0);
  ASSERT_EQ(s.fit("three.params", {"--threads", "3"}).status, 0);
  EXPECT_EQ(readFile(s.dir.file("one.params")), readFile(s.dir.file("three.params")));

  // Without the control's files the level is the treatment's own.
  for (int c = 1; c <= 3; ++c) std::filesystem::remove(s.folder + "/c" + std::to_string(c) + ".control.txt");
  const Outcome alone = s.fit("alone.params");
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.err.find("background level from the treatment's own wide median"), std::string::npos);
  EXPECT_EQ(valuesOf(readFile(s.dir.file("alone.params")))["background"], "treatment");
  const Outcome run = s.run({"alone.params", s.folder, "c2", "c2.result"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string written = readFile(s.dir.file("c2.result"));
  EXPECT_FALSE(written.empty());
  // The control's file is needed where the parameters take the level from it;
  // the refused run leaves the result file as it was.
  const Outcome refused = s.run({"one.params", s.folder, "c2", "c2.result"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tesseldomain: " + s.folder + "/c2.control.txt: missing: the parameters take the background "
                         "from a control (tesselbin --control-counts writes this file)\n");
  EXPECT_EQ(readFile(s.dir.file("c2.result")), written);
}

TEST(DomainRun, PosteriorAndSampledRuns) {
  const Simulation s(1, 20000);
  ASSERT_EQ(s.fit("p").status, 0);
  const auto result = [&](const std::vector<std::string>& options, const std::string& name) {
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("p"), s.folder, std::string("c1"), name}) args.push_back(a);
    const Outcome run = s.run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return readFile(s.dir.file(name));
  };
  const std::string posterior = result({"--posterior", "--regions", "a.regions"}, "a");
  EXPECT_EQ(result({"--posterior", "--regions", "b.regions"}, "b"), posterior);
  EXPECT_EQ(readFile(s.dir.file("a.regions")), readFile(s.dir.file("b.regions")));
  const std::string seeded = result({"--seed", "5"}, "c");
  EXPECT_EQ(result({"--seed", "5"}, "d"), seeded);
  EXPECT_NE(result({"--seed", "6"}, "e"), seeded);
  EXPECT_NE(seeded, posterior);
  // The clock seeds a run without --seed: frozen, the run is the seed's.
  if (haveCommand("faketime")) {
    const Outcome frozen = runIn(s.dir, TESSELDOMAIN_PROGRAM, {"p", s.folder, "c1", "f"}, frozenAt(FrozenTime));
    EXPECT_EQ(frozen.status, 0);
    EXPECT_EQ(readFile(s.dir.file("f")), result({"--seed", std::to_string(FrozenEpoch)}, "g"));
  }
  // Result lines: bin, state, probability, the treatment's count.
  std::map<long, std::string> counts;
  for (const std::string& line : linesOf(readFile(s.folder + "/c1.txt"))) {
    const std::vector<std::string> f = fieldsOf(line);
    counts[std::stol(f[0])] = f[1];
  }
  for (const std::string& line : linesOf(posterior)) {
    const std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), 4u) << line;
    EXPECT_EQ(counts.count(std::stol(f[0])) ? counts[std::stol(f[0])] : "0", f[3]) << line;
    EXPECT_GT(std::stod(f[2]), 0.01) << line;
  }
  // Region lines of ten columns, named by the chromosome; --paths K weighs them by K paths.
  const std::vector<std::string> regions = linesOf(readFile(s.dir.file("a.regions")));
  ASSERT_FALSE(regions.empty());
  for (const std::string& line : regions) {
    const std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), 10u) << line;
    EXPECT_EQ(f[0], "c1");
  }
  result({"--seed", "5", "--regions", "k.regions", "--paths", "50"}, "k");
  EXPECT_EQ(readFile(s.dir.file("k")), seeded);
  for (const std::string& line : linesOf(readFile(s.dir.file("k.regions")))) {
    const double share = std::stod(fieldsOf(line)[6]) * 50;
    EXPECT_NEAR(share, std::round(share), 1e-3) << line;
  }
}

// A bin without data (listed in excluded.bed) weighs the same in both states:
// a block of huge counts there is no domain, and a run that takes the file
// says how many bins it left out.
TEST(DomainRun, ExcludedBinsWeighAsMissing) {
  const Simulation s(1, 20000);
  ASSERT_EQ(s.fit("p").status, 0);
  std::string counts = readFile(s.folder + "/c1.txt");
  std::string block;
  for (int bin = 100; bin < 110; ++bin) block += std::to_string(bin) + "\t900\n";
  // The block replaces the records of bins 100..109 (a later record wins).
  writeFile(s.folder + "/c1.txt", counts + block);
  ASSERT_EQ(s.run({"--posterior", "p", s.folder, "c1", "with"}).status, 0);
  const std::set<long> with = foregroundOf(readFile(s.dir.file("with")));
  EXPECT_TRUE(with.count(105)) << "a block of 900 a bin is foreground";
  writeFile(s.folder + "/excluded.bed", "c1\t20000\t22000\n");
  const Outcome run = s.run({"--posterior", "p", s.folder, "c1", "without"});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("20000 bins (10 without data)"), std::string::npos) << run.err;
  const std::set<long> without = foregroundOf(readFile(s.dir.file("without")));
  for (long bin = 100; bin < 110; ++bin) EXPECT_FALSE(without.count(bin)) << bin;
}

// --batch FILE: each chromosome of the list run as a run of its own would be,
// one after another: the console lines in order, each result and region file
// byte for byte, posterior, seeded, clock-seeded and weighed by several paths.
TEST(DomainRun, ABatchIsTheRunsOfItsChromosomes) {
  const Simulation s(3, 3000);
  ASSERT_EQ(s.fit("p").status, 0);
  std::vector<std::vector<std::string>> modes{{"--posterior"}, {"--seed", "5"}, {"--paths", "5", "--seed", "3"}};
  if (haveCommand("faketime")) modes.push_back({});
  // chromosome, region file or none; the folder's order is not the batch's.
  const std::vector<std::pair<std::string, std::string>> lines{{"c3", "three.regions"}, {"c1", ""}, {"c2", "two.regions"}};
  writeFile(s.dir.file("batch"), "# chromosome, result, regions\nc3\tthree.result\tthree.regions\n\n"
                                 "c1\tone.result\nc2\ttwo.result\ttwo.regions\r\n");
  for (const std::vector<std::string>& mode : modes) {
    const std::string prefix = mode.empty() ? frozenAt(FrozenTime) : "";
    const std::string trace = mode.empty() ? "clock" : mode[0];
    std::vector<std::string> args = mode;
    for (const std::string& a : {std::string("--batch"), std::string("batch"), std::string("p"), s.folder}) args.push_back(a);
    const Outcome together = runIn(s.dir, TESSELDOMAIN_PROGRAM, args, prefix);
    ASSERT_EQ(together.status, 0) << together.err;
    EXPECT_EQ(together.out, "");
    std::string console;
    for (const auto& [chromosome, regions] : lines) {
      std::vector<std::string> alone = mode;
      if (!regions.empty()) alone.insert(alone.end(), {"--regions", regions + ".alone"});
      else if (mode.size() == 4) alone.erase(alone.begin(), alone.begin() + 2);  // --paths needs --regions
      alone.insert(alone.end(), {"p", s.folder, chromosome, chromosome + ".alone"});
      const Outcome run = runIn(s.dir, TESSELDOMAIN_PROGRAM, alone, prefix);
      ASSERT_EQ(run.status, 0) << run.err;
      console += run.err;
    }
    EXPECT_EQ(together.err, console) << trace;
    EXPECT_EQ(readFile(s.dir.file("three.result")), readFile(s.dir.file("c3.alone"))) << trace;
    EXPECT_EQ(readFile(s.dir.file("one.result")), readFile(s.dir.file("c1.alone"))) << trace;
    EXPECT_EQ(readFile(s.dir.file("two.result")), readFile(s.dir.file("c2.alone"))) << trace;
    EXPECT_EQ(readFile(s.dir.file("three.regions")), readFile(s.dir.file("three.regions.alone"))) << trace;
    EXPECT_EQ(readFile(s.dir.file("two.regions")), readFile(s.dir.file("two.regions.alone"))) << trace;
    EXPECT_FALSE(readFile(s.dir.file("two.regions")).empty()) << trace;
  }
}

// Every line of a batch file is checked before any chromosome is run: a
// refused batch writes no file.
TEST(DomainRun, ABatchFileOffTheRulesIsRefused) {
  const Simulation s(2, 1000);
  ASSERT_EQ(s.fit("p").status, 0);
  const std::string f = s.folder;
  const struct {
    std::string name;
    std::string batch;  // empty: no batch file
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"Missing", "", {"--batch", "none", "p", f}, "none: cannot be read (No such file or directory)"},
      {"OneField", "c1\tr\nc2\n", {"--batch", "batch", "p", f},
       "batch:2: expected CHROM, RESULT and an optional region file, tab-separated"},
      {"FourFields", "c1\tr\tg\tx\n", {"--batch", "batch", "p", f},
       "batch:1: expected CHROM, RESULT and an optional region file, tab-separated"},
      {"UnknownChromosome", "c1\tr\nc9\ts\n", {"--batch", "batch", "p", f},
       "batch:2: chromosome c9 is not listed in " + f + "/chrom.sizes"},
      {"ChromosomeName", "c1\tr\nc 2\ts\n", {"--batch", "batch", "p", f},
       "batch:2: chromosome name 'c 2' holds white space or a control character"},
      {"ChromosomeTwice", "c1\tr\nc2\ts\nc1\tt\n", {"--batch", "batch", "p", f}, "batch:3: chromosome c1 is given twice"},
      {"EmptyResult", "c1\tr\nc2\t\tg\n", {"--batch", "batch", "p", f}, "batch:2: the result file name is empty"},
      {"EmptyRegionFile", "c1\tr\t\n", {"--batch", "batch", "p", f}, "batch:1: the region file name is empty"},
      {"RegionsAsAnOption", "c1\tr\n", {"--regions", "g", "--batch", "batch", "p", f},
       "--regions is the batch file's third column, not an option with --batch (see tesseldomain --help)"},
      {"ThreeArguments", "c1\tr\n", {"--batch", "batch", "p", f, "c1"},
       "--batch FILE needs a parameter file and a folder of tesselbin after the options, got 3 arguments "
       "(see tesseldomain --help)"},
      // Every output against every input of the batch and every other output.
      {"ResultFileTwice", "c1\tr\nc2\tr\n", {"--batch", "batch", "p", f},
       "batch:2: the result file r and the result file of line 1 name one file"},
      {"ResultFileIsAnEarlierRegionFile", "c1\ts\tr\nc2\t./r\n", {"--batch", "batch", "p", f},
       "batch:2: the result file ./r and the region file of line 1 (r) name one file"},
      {"RegionFileIsTheResultFile", "c1\tr\tr\n", {"--batch", "batch", "p", f},
       "batch:1: the region file r and the result file name one file"},
      {"ResultFileIsAnotherChromosomesCounts", "c1\t" + f + "/c2.txt\nc2\tr\n", {"--batch", "batch", "p", f},
       "batch:1: the result file " + f + "/c2.txt would replace the counts of c2"},
      {"RegionFileIsAControlsCounts", "c2\tr\t" + f + "//c1.control.txt\n", {"--batch", "batch", "p", f},
       "batch:1: the region file " + f + "//c1.control.txt would replace the control's counts of c1 (" + f +
           "/c1.control.txt)"},
      {"ResultFileIsTheBatchFile", "c1\tbatch\n", {"--batch", "batch", "p", f},
       "batch:1: the result file batch would replace the batch file"},
  };
  const std::map<std::string, std::string> folder = filesOf(f);
  for (const auto& c : cases) {
    if (!c.batch.empty()) writeFile(s.dir.file("batch"), c.batch);
    const Outcome run = s.run(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "tesseldomain: " + c.err + "\n") << c.name;
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("r"))) << c.name;
    EXPECT_EQ(filesOf(f), folder) << c.name;
    if (!c.batch.empty()) {
      EXPECT_EQ(readFile(s.dir.file("batch")), c.batch) << c.name;
    }
  }
}

// A console that cannot be written (the log of a job on a full disk or at a
// file size limit, the usage text into a full disk) ends the program with 31
// once its files are whole: a job whose log is lost fails and runs again.
TEST(DomainRun, AConsoleThatCannotBeWrittenEndsItWith31) {
  const Simulation s(1, 2000);
  ASSERT_EQ(s.fit("p").status, 0);
  ASSERT_EQ(s.run({"--posterior", "p", s.folder, "c1", "logged"}).status, 0);
  const std::string logged = readFile(s.dir.file("logged"));
  // A log as full as the limit lets it be, with room for the result file.
  const size_t blocks = logged.size() / 512 + 1;
  const std::string limit = "ulimit -f " + std::to_string(blocks) + "; ";
  const struct {
    std::string name;
    std::string program;
    std::string script;  // run by sh -c with the program as $0
    std::string file;    // written whole as with a console that works; empty: none
    std::string same;    // the file written with a console that works
    std::string err;
  } cases[] = {
      {"FitLogOnAFullDisk", TESSELFIT_PROGRAM, "exec \"$0\" domain q bins 2>/dev/full", "q", "p", ""},
      {"RunLogOnAFullDisk", TESSELDOMAIN_PROGRAM, "exec \"$0\" --posterior p bins c1 r 2>/dev/full", "r", "logged", ""},
      {"RunLogAtAFileSizeLimit", TESSELDOMAIN_PROGRAM, limit + "exec \"$0\" --posterior p bins c1 r 2>>log", "r", "logged",
       ""},
      {"UsageTextOnAFullDisk", TESSELDOMAIN_PROGRAM, "exec \"$0\" --help >/dev/full", "", "",
       "tesseldomain: standard output could not be written (No space left on device)\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(s.dir.file("q"));
    std::filesystem::remove(s.dir.file("r"));
    writeFile(s.dir.file("log"), std::string(blocks * 512, 'x'));
    const Outcome run = runIn(s.dir, "/bin/sh", {"-c", c.script, c.program});
    EXPECT_EQ(run.status, 31) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    if (!c.file.empty()) {
      EXPECT_EQ(readFile(s.dir.file(c.file)), readFile(s.dir.file(c.same))) << c.name;
    }
    EXPECT_EQ(readFile(s.dir.file("log")), std::string(blocks * 512, 'x')) << c.name;
  }
}

// Windows of the background level wider than any chromosome (a parameter
// file may name up to 2^40 positions) weigh like any window wider than the
// chromosome: a window of 2^32 + 5 bins is not one of 5.
TEST(DomainRun, WindowsWiderThanTheChromosomeWeighAlike) {
  const Simulation s(1, 2000);
  ASSERT_EQ(s.fit("p").status, 0);
  const std::string fitted = readFile(s.dir.file("p"));
  const auto widened = [&](const std::string& width) {
    std::string text = fitted;
    for (const std::string name : {"level_large_window", "level_median_window"}) {
      const size_t at = text.find("\n" + name + "\t") + name.size() + 2;
      text.replace(at, text.find('\t', at) - at, width);
    }
    return text;
  };
  writeFile(s.dir.file("wide"), widened("4000000"));       // 20,000 bins: ten chromosomes
  writeFile(s.dir.file("widest"), widened("858993460200"));  // 2^32 + 5 bins of 200
  for (const std::string background : {"control", "treatment"}) {
    for (const std::string file : {"wide", "widest"}) {
      std::string text = readFile(s.dir.file(file));
      const size_t at = text.find("\nbackground\t") + 12;
      text.replace(at, text.find('\t', at) - at, background);
      writeFile(s.dir.file(file), text);
      const Outcome run = s.run({"--posterior", file, s.folder, "c1", file + ".result"});
      ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(readFile(s.dir.file("wide.result")), readFile(s.dir.file("widest.result"))) << background;
  }
}

TEST(DomainRun, Refusals) {
  const Simulation s(1, 2000);
  ASSERT_EQ(s.fit("p").status, 0);
  std::string other = readFile(s.dir.file("p"));
  other.replace(other.find("bin_size\t200"), 12, "bin_size\t100");
  writeFile(s.dir.file("p100"), other);
  writeFile(s.dir.file("bad"), "model\tdomain\nstay\t2\n");
  writeFile(s.dir.file("count.params"), "279\n500\n4\n800\n0\n10\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string f = s.folder;
  const std::vector<Case> cases{
      {{"p", f, "c1"}, "tesseldomain: a parameter file, a folder of tesselbin, a chromosome and a result file are needed, "
                       "got 3 arguments (see tesseldomain --help)"},
      {{"--posterior", "--seed", "1", "p", f, "c1", "r"}, "tesseldomain: --seed is for sampled runs, not with --posterior (see tesseldomain --help)"},
      {{"--paths", "5", "p", f, "c1", "r"}, "tesseldomain: --paths needs --regions (see tesseldomain --help)"},
      {{"--paths", "0", "--regions", "x", "p", f, "c1", "r"}, "tesseldomain: --paths must be a whole number from 1 to 2147483647, got '0' (see tesseldomain --help)"},
      {{"p", f, "c9", "r"}, "tesseldomain: " + f + "/chrom.sizes: does not list the chromosome c9"},
      {{"p100", f, "c1", "r"}, "tesseldomain: p100: its bin_size 100 is not the bin size 200 of " + f},
      {{"bad", f, "c1", "r"}, "tesseldomain: bad:2: stay = 2: must lie strictly between 0 and 1"},
      {{"missing", f, "c1", "r"}, "tesseldomain: missing: cannot be read (No such file or directory)"},
      {{"count.params", f, "c1", "r"}, "tesseldomain: count.params: not a domain parameter file (tesselfit domain writes one)"},
      // An output that is an input or the other output, by device and inode.
      {{"--posterior", "p", f, "c1", f + "/c1.txt"}, "tesseldomain: " + f + "/c1.txt: the result file would replace the counts of c1"},
      {{"p", f + "/", "c1", "./p"}, "tesseldomain: ./p: the result file would replace the parameter file (p)"},
      {{"--regions", f + "/c1.control.txt", "p", f, "c1", "r"},
       "tesseldomain: " + f + "/c1.control.txt: the region file would replace the control's counts of c1"},
      {{"p", f, "c1", f + "/chrom.sizes"}, "tesseldomain: " + f + "/chrom.sizes: the result file would replace the folder's chromosome sizes"},
      {{"p", f, "c1", f + "/excluded.bed"},
       "tesseldomain: " + f + "/excluded.bed: the result file would be read as the folder's excluded bins"},
      {{"--regions", "r", "p", f, "c1", "r"}, "tesseldomain: r: the region file and the result file name one file"},
      {{"p", f, "c1", "counts"}, "tesseldomain: counts: the result file would replace the counts of c1 (" + f + "/c1.txt)"},
  };
  std::filesystem::create_symlink(f + "/c1.txt", s.dir.file("counts"));
  const std::map<std::string, std::string> folder = filesOf(f);
  const std::string parameters = readFile(s.dir.file("p"));
  for (const Case& c : cases) {
    const Outcome run = s.run(c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err + "\n");
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("r"))) << c.err;
    EXPECT_EQ(filesOf(f), folder) << c.err;
    EXPECT_EQ(readFile(s.dir.file("p")), parameters) << c.err;
  }
  // The fit takes the domain model from a folder only.
  const Outcome fit = runIn(s.dir, TESSELFIT_PROGRAM, {"domain", "q", "200", f + "/c1.txt:2000"});
  EXPECT_EQ(fit.status, 1);
  EXPECT_EQ(fit.err, "tesselfit: the domain model is fitted to a folder of tesselbin: domain PARAMETERS DIR (see tesselfit --help)\n");
}

// Inputs on which the fit collapsed: a control's pile-up at the chromosome's
// start (the start's background scale from every level, the pile-up's too,
// took the rest for foreground and the stay to 1), and noise alone (a file of
// a foreground the data do not hold, without a word). A fit that holds, or a
// file with a stated warning.
TEST(DomainFit, FitsThatCannotCollapse) {
  struct Case {
    std::string what, layout, warning;  // warning empty: a foreground found
  };
  const std::vector<Case> cases = {
      {"a control's pile-up at the chromosome's start",
       "seed 3\nchrom c1 20000 5 5\nstretch c1 2 3 1 20000\nstretch c1 3000 3030 4 1\nstretch c1 9000 9050 3 1\n", ""},
      {"the same pile-up mid-chromosome",
       "seed 3\nchrom c1 20000 5 5\nstretch c1 10000 10001 1 20000\nstretch c1 3000 3030 4 1\nstretch c1 9000 9050 3 1\n", ""},
      {"noise alone, treatment only", "seed 3\nchrom c1 20000 5 0\nchrom c2 20000 5 0\n",
       "tesselfit: warning: no foreground found: the foreground raises the log-likelihood by -0.0146686 over the "
       "background alone, less than the 26.4915 its five values cost (BIC); its domains are the noise's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir.file("bins");
    std::filesystem::create_directory(folder);
    writeFile(dir.file("layout"), c.layout);
    ASSERT_EQ(runIn(dir, LAYOUTFOLDER_PROGRAM, {dir.file("layout"), folder}).status, 0);
    const Outcome fitted = runIn(dir, TESSELFIT_PROGRAM, {"domain", "p", folder});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const std::vector<std::string> lines = linesOf(fitted.err);
    ASSERT_GE(lines.size(), 2u);
    if (!c.warning.empty()) {
      EXPECT_EQ(lines[lines.size() - 2], c.warning) << fitted.err;
      continue;
    }
    EXPECT_EQ(fitted.err.find("warning"), std::string::npos) << fitted.err;
    std::map<std::string, std::string> v = valuesOf(readFile(dir.file("p")));
    EXPECT_NEAR(std::stod(v["background_scale"]), 0.88, 0.05);
    EXPECT_LT(std::stod(v["stay"]), 0.99);
    ASSERT_EQ(runIn(dir, TESSELDOMAIN_PROGRAM, {"--posterior", "p", folder, "c1", "r"}).status, 0);
    const std::set<long> called = foregroundOf(readFile(dir.file("r")));
    for (const long bin : {3010L, 9025L}) EXPECT_TRUE(called.count(bin)) << bin;
    EXPECT_LT(called.size(), 150u);
  }
}

}  // namespace
