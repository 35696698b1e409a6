// tesselfit as users run it: fits of chains simulated from known parameters,
// the written file read back by tessel and tesselminus, the log-likelihood of
// every iteration, the width cap, the refusals, and describe.
#include "programs.hpp"
#include "tempdir.hpp"
#include "textlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string ExamplesFolder = std::string(TESSEL_SOURCE_DIR) + "/examples/";

// A chromosome of the alignments' header without a read: its observation file
// holds no record.
struct WithoutData {
  const char* file;
  const char* content;
  int bins;
};

struct Simulated {
  const char* name;
  const char* model;  // count or difference
  int binSize;
  std::vector<int> chromosomeBins;  // one simulated chain each
  double enter, stay;
  std::vector<double> rates;  // count: background, foreground; difference: background, first, second
  std::vector<WithoutData> withoutData = {};  // given after the chains
  std::string leftOut = "";                   // the line that names them
};

void PrintTo(const Simulated& s, std::ostream* os) { *os << s.name; }

// The line of text that starts with prefix.
std::string lineStarting(const std::string& text, const std::string& prefix) {
  for (const std::string& line : linesOf(text))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

struct Fitted {
  std::vector<double> rates;  // in the order of Simulated::rates
  double enter = 0, stay = 0;
  std::vector<std::string> rateTexts;  // as tesselfit prints them
  std::string stayText;
};

Fitted parseFitted(const std::string& err, bool counts) {
  Fitted fitted;
  char a[32], b[32], c[32], e[32], s[32];
  if (counts) {
    const std::string line = lineStarting(err, "tesselfit: lambda foreground = ");
    if (std::sscanf(line.c_str(), "tesselfit: lambda foreground = %31[^,], lambda background = %31[^,], enter probability %31[^,], stay probability %31s",
                    a, b, e, s) != 4)
      return fitted;
    fitted.rateTexts = {b, a};
  } else {
    const std::string line = lineStarting(err, "tesselfit: foreground rates ");
    if (std::sscanf(line.c_str(), "tesselfit: foreground rates %31s %31[^,], background rate %31[^,], enter probability %31[^,], stay probability %31s",
                    a, b, c, e, s) != 5)
      return fitted;
    fitted.rateTexts = {c, a, b};
  }
  for (const std::string& text : fitted.rateTexts) fitted.rates.push_back(std::stod(text));
  fitted.enter = std::stod(e);
  fitted.stay = std::stod(s);
  fitted.stayText = s;
  return fitted;
}

std::vector<double> logLikelihoods(const std::string& err) {
  std::vector<double> values;
  for (const std::string& line : linesOf(err)) {
    int iteration;
    double value;
    if (std::sscanf(line.c_str(), "tesselfit: iteration %d: log-likelihood %lf", &iteration, &value) == 2)
      values.push_back(value);
  }
  return values;
}

std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

class FitOfSimulatedChains : public ::testing::TestWithParam<Simulated> {};

TEST_P(FitOfSimulatedChains, FindsTheTruthAndTheProgramsReadIt) {
  const Simulated& s = GetParam();
  const bool counts = std::string(s.model) == "count";
  TempDir dir;
  std::vector<std::string> args = {s.model, "fitted.params", std::to_string(s.binSize)};
  for (size_t k = 0; k < s.chromosomeBins.size(); ++k) {
    const std::string file = "chain" + std::to_string(k) + ".txt";
    std::vector<std::string> simulate = {s.model, std::to_string(11 + k), std::to_string(s.chromosomeBins[k]),
                                         number(s.enter), number(s.stay)};
    for (double rate : s.rates) simulate.push_back(number(rate));
    simulate.push_back(file);
    ASSERT_EQ(runIn(dir, SIMULATECHAIN_PROGRAM, simulate).status, 0);
    args.push_back(file + ":" + std::to_string(s.chromosomeBins[k]));
  }
  std::filesystem::create_directory(dir.file("empty"));
  for (const WithoutData& empty : s.withoutData) {
    writeFile(dir.file(empty.file), empty.content);
    args.push_back(std::string(empty.file) + ":" + std::to_string(empty.bins));
  }
  const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, args);
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(fit.out, "");
  // Chromosomes without data are named, and the fit is of the others alone.
  EXPECT_EQ(lineStarting(fit.err, "tesselfit: left out "), s.leftOut) << fit.err;
  int fittedBins = 0;
  for (int bins : s.chromosomeBins) fittedBins += bins;
  EXPECT_NE(fit.err.find(" chromosome" + std::string(s.chromosomeBins.size() == 1 ? "" : "s") + ", " +
                         std::to_string(fittedBins) + " bins\n"),
            std::string::npos)
      << fit.err;

  const Fitted fitted = parseFitted(fit.err, counts);
  ASSERT_EQ(fitted.rates.size(), s.rates.size()) << fit.err;
  for (size_t k = 0; k < s.rates.size(); ++k)
    EXPECT_NEAR(fitted.rates[k], s.rates[k], 0.05 * s.rates[k]) << "rate " << k << "\n" << fit.err;
  EXPECT_NEAR(fitted.enter, s.enter, 0.1 * s.enter) << fit.err;
  EXPECT_NEAR(fitted.stay, s.stay, 0.1 * s.stay) << fit.err;
  EXPECT_NE(lineStarting(fit.err, "tesselfit: converged after "), "") << fit.err;

  const std::vector<double> ll = logLikelihoods(fit.err);
  ASSERT_GE(ll.size(), 2u) << fit.err;
  for (size_t k = 1; k < ll.size(); ++k) EXPECT_GE(ll[k], ll[k - 1]) << "iteration " << k + 1;

  // The program runs the fitted model: its rate line holds the fitted rates.
  const Outcome run = runIn(dir, counts ? TESSEL_PROGRAM : TESSELMINUS_PROGRAM,
                            {"chain0.txt", "fitted.params", "result", std::to_string(s.binSize),
                             std::to_string(s.chromosomeBins[0])});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string>& r = fitted.rateTexts;
  if (counts)
    EXPECT_NE(run.out.find("lambda foreground = " + r[1] + ", lambda background = " + r[0] + "\n"), std::string::npos)
        << run.out << fit.err;
  else
    EXPECT_EQ(linesOf(run.out).at(0), "1 " + r[1] + " " + r[2] + " " + r[0]) << fit.err;
  EXPECT_NE(run.out.find(std::string(counts ? " a=" : " a= ") + fitted.stayText + "\n"), std::string::npos)
      << run.out << fit.err;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, FitOfSimulatedChains,
    ::testing::Values(
        Simulated{"count_one_chromosome", "count", 10, {1000000}, 0.01, 0.9, {0.5, 5}},
        Simulated{"count_three_chromosomes", "count", 5, {200000, 50000, 100000}, 0.005, 0.95, {0.1, 8}},
        Simulated{"count_short_chain", "count", 20, {100000}, 0.02, 0.8, {1, 8}},
        Simulated{"difference_one_chromosome", "difference", 10, {1000000}, 0.01, 0.9, {1, 48, 16}},
        Simulated{"difference_three_chromosomes", "difference", 10, {300000, 100000, 200000}, 0.02, 0.8, {0.5, 48, 16}},
        Simulated{"difference_short_chain", "difference", 25, {100000}, 0.1, 0.9, {2, 36, 12}},
        // Without the files that hold no record, the zeros of their 650000
        // bins would take the background rate to a third and the enter
        // probability with it.
        Simulated{"count_and_chromosomes_without_data", "count", 10, {300000}, 0.01, 0.9, {0.5, 5},
                  {{"chrUn.txt", "", 400000}, {"empty/chrM.txt", "# no reads\n", 200000}, {"chrY.obs", "", 50000}},
                  "tesselfit: left out 3 chromosomes without data: chrUn, chrM, chrY.obs"},
        Simulated{"difference_and_a_chromosome_without_data", "difference", 10, {300000, 100000}, 0.02, 0.8,
                  {0.5, 48, 16}, {{"empty/chr7.txt", "", 600000}}, "tesselfit: left out 1 chromosome without data: chr7"}),
    [](const ::testing::TestParamInfo<Simulated>& info) { return std::string(info.param.name); });

// The expectation's parts follow from the data alone and are added in order:
// any number of threads writes the same file and the same lines.
TEST(FitThreads, TheSameFitOnAnyNumberOfThreads) {
  TempDir dir;
  for (const std::string model : {"count", "difference"}) {
    SCOPED_TRACE(model);
    std::vector<std::string> chains;
    for (int k = 0; k < 3; ++k) {
      const std::string file = model + std::to_string(k) + ".txt";
      std::vector<std::string> simulate = {model, std::to_string(21 + k), "700000", "0.01", "0.9", "0.5", "8"};
      if (model == "difference") simulate.push_back("3");
      simulate.push_back(file);
      ASSERT_EQ(runIn(dir, SIMULATECHAIN_PROGRAM, simulate).status, 0);
      chains.push_back(file + ":700000");
    }
    std::string firstErr, firstFile;
    for (const std::string threads : {"1", "0", "3", "8", ""}) {
      std::vector<std::string> args = {model, "fitted.params", "10"};
      if (!threads.empty()) args.insert(args.begin(), {"--threads", threads});
      args.insert(args.end(), chains.begin(), chains.end());
      // Without --threads, TESSEL_THREADS decides.
      const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, args, threads.empty() ? "TESSEL_THREADS=5 " : "");
      ASSERT_EQ(fit.status, 0) << fit.err;
      if (firstErr.empty()) {
        firstErr = fit.err;
        firstFile = readFile(dir.file("fitted.params"));
        continue;
      }
      EXPECT_EQ(fit.err, firstErr) << "threads " << threads;
      EXPECT_EQ(readFile(dir.file("fitted.params")), firstFile) << "threads " << threads;
    }
  }
}

// A fit whose foreground lies mostly beyond what the tables weigh says so, with
// the rate: a count chain simulated at a foreground rate of 150, and a
// treatment/control pair fitted from rates already beyond the tables.
TEST(FitBeyondTheTables, IsToldWithTheRate) {
  TempDir dir;
  ASSERT_EQ(runIn(dir, SIMULATECHAIN_PROGRAM, {"count", "5", "50000", "0.01", "0.9", "0.5", "150", "high.txt"}).status, 0);
  const Outcome counts = runIn(dir, TESSELFIT_PROGRAM, {"count", "fitted.params", "10", "high.txt:50000"});
  ASSERT_EQ(counts.status, 0) << counts.err;
  const Fitted count = parseFitted(counts.err, true);
  ASSERT_EQ(count.rateTexts.size(), 2u) << counts.err;
  EXPECT_EQ(lineStarting(counts.err, "tesselfit: the fitted foreground rate "),
            "tesselfit: the fitted foreground rate " + count.rateTexts[1] +
                " puts 99.9992 % of the foreground's counts above the ceiling of 100, beyond the counts tessel weighs")
      << counts.err;

  ASSERT_EQ(runIn(dir, SIMULATEPAIR_PROGRAM, {"31", "100000", "differences.txt", "counts.txt", "stretches.txt"}).status, 0);
  writeFile(dir.file("beyond.params"), "10\n3140e6\n2700e6\n10881e6\n0\n1\n800\n");
  const Outcome differences =
      runIn(dir, TESSELFIT_PROGRAM, {"--initial", "beyond.params", "difference", "fitted.params", "200", "differences.txt:100000"});
  ASSERT_EQ(differences.status, 0) << differences.err;
  const Fitted difference = parseFitted(differences.err, false);
  ASSERT_EQ(difference.rateTexts.size(), 3u) << differences.err;
  EXPECT_EQ(lineStarting(differences.err, "tesselfit: the fitted first foreground rate "),
            "tesselfit: the fitted first foreground rate " + difference.rateTexts[1] +
                " puts 100 % of the foreground's first counts above 99, beyond the tables tesselminus weighs with")
      << differences.err;
  // From the default start the same pair is fitted within the tables.
  const Outcome within = runIn(dir, TESSELFIT_PROGRAM, {"difference", "fitted.params", "200", "differences.txt:100000"});
  ASSERT_EQ(within.status, 0) << within.err;
  EXPECT_EQ(lineStarting(within.err, "tesselfit: the fitted first foreground rate "), "") << within.err;
}

// The bins of the regions of a region file (bin size binSize).
std::vector<bool> regionBins(const std::string& regionFile, int binSize, int bins) {
  std::vector<bool> inRegion(static_cast<size_t>(bins));
  for (const std::string& line : linesOf(readFile(regionFile))) {
    long start, end;
    if (std::sscanf(line.c_str(), "%*s %ld %ld", &start, &end) != 2) continue;
    for (long bin = start / binSize; bin < end / binSize; ++bin) inRegion[static_cast<size_t>(bin)] = true;
  }
  return inRegion;
}

// A simulated treatment/control pair with known enriched stretches (the
// treatment 25 to 90 reads a bin above a background of about 2 in both, both
// overdispersed), fitted as a user would: tesselfit over the chromosomes, then
// each chromosome's posterior run with the fitted file. Most stretches are
// found, and little else; the same for the treatment's counts alone.
TEST(FitOfEnrichment, TheFittedRunsRecoverTheKnownStretches) {
  constexpr int Chromosomes = 3, Bins = 150000, BinSize = 200;
  TempDir dir;
  for (int k = 0; k < Chromosomes; ++k) {
    const std::string n = std::to_string(k);
    ASSERT_EQ(runIn(dir, SIMULATEPAIR_PROGRAM, {std::to_string(31 + k), std::to_string(Bins), "differences" + n + ".txt",
                                                "counts" + n + ".txt", "stretches" + n + ".txt"})
                  .status,
              0);
  }
  for (const std::string model : {"difference", "count"}) {
    SCOPED_TRACE(model);
    const std::string values = model == "difference" ? "differences" : "counts";
    std::vector<std::string> args = {model, "fitted.params", std::to_string(BinSize)};
    for (int k = 0; k < Chromosomes; ++k) args.push_back(values + std::to_string(k) + ".txt:" + std::to_string(Bins));
    const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, args);
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.err.find("beyond the table"), std::string::npos) << fit.err;
    int64_t truePositive = 0, called = 0, enriched = 0, stretches = 0, found = 0;
    for (int k = 0; k < Chromosomes; ++k) {
      const std::string n = std::to_string(k);
      const Outcome run = runIn(dir, model == "difference" ? TESSELMINUS_PROGRAM : TESSEL_PROGRAM,
                                {"--posterior", "--regions", "regions", values + n + ".txt", "fitted.params", "result",
                                 std::to_string(BinSize), std::to_string(Bins)});
      ASSERT_EQ(run.status, 0) << run.out;
      const std::vector<bool> inRegion = regionBins(dir.file("regions"), BinSize, Bins);
      for (bool bin : inRegion) called += bin;
      for (const std::string& line : linesOf(readFile(dir.file("stretches" + n + ".txt")))) {
        int first, last;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &first, &last), 2);
        bool seen = false;
        for (int bin = first; bin <= last; ++bin) {
          truePositive += inRegion[static_cast<size_t>(bin)];
          seen = seen || inRegion[static_cast<size_t>(bin)];
        }
        enriched += last - first + 1;
        ++stretches;
        found += seen;
      }
    }
    ASSERT_GT(stretches, 200);
    EXPECT_GE(found, 0.95 * static_cast<double>(stretches)) << fit.err;
    EXPECT_GE(static_cast<double>(truePositive), 0.9 * static_cast<double>(enriched)) << "recall\n" << fit.err;
    EXPECT_GE(static_cast<double>(truePositive), 0.9 * static_cast<double>(called)) << "precision\n" << fit.err;
  }
}

// The bundled example's stretches run far past 800 positions at 200 bp bins:
// the file holds the cap, and standard error says what the fit found.
TEST(FitWidthCap, LongStretchesAreCappedAndTold) {
  TempDir dir;
  const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, {"count", "fitted.params", "200", ExamplesFolder + "counts.txt:5000"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  const std::string told = lineStarting(fit.err, "tesselfit: the fitted foreground stretch of ");
  EXPECT_NE(told.find("positions is longer than the programs' cap of 800 positions; fitted.params holds 800"),
            std::string::npos)
      << fit.err;
  EXPECT_EQ(linesOf(readFile(dir.file("fitted.params"))).at(3).substr(0, 4), "800 ");
  EXPECT_NE(fit.err.find("stay probability 0.840896\n"), std::string::npos) << fit.err;
}

TEST(FitOptions, InitialFileAndIterationLimit) {
  TempDir dir;
  const std::string examples = ExamplesFolder + "differences.txt:5000";
  const Outcome once = runIn(dir, TESSELFIT_PROGRAM,
                             {"--max-iterations", "1", "--initial", ExamplesFolder + "tesselminus.params", "difference",
                              "fitted.params", "200", examples});
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_NE(once.err.find("tesselfit: stopped after 1 iterations"), std::string::npos) << once.err;
  // One iteration writes the start: the example's own rates, width capped to 800.
  EXPECT_NE(once.err.find("tesselfit: foreground rates 6 1, background rate 1, enter probability 0.00358423, "
                          "stay probability 0.840896\n"),
            std::string::npos)
      << once.err;
  const Outcome run = runIn(dir, TESSELMINUS_PROGRAM, {ExamplesFolder + "differences.txt", "fitted.params", "res", "200", "5000"});
  EXPECT_EQ(linesOf(run.out).at(0), "1 6 1 1");
  EXPECT_EQ(linesOf(run.out).at(1), "800 4");
}

// A file name with a colon of its own splits at the last one; -- ends the
// options, so a file may start with a dash.
TEST(FitOptions, ColonsInNamesAndTheEndOfOptions) {
  TempDir dir;
  const std::string counts = readFile(ExamplesFolder + "counts.txt");
  writeFile(dir.file("a:b.txt"), counts);
  writeFile(dir.file("-c.txt"), counts);
  const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, {"--max-iterations", "2", "--", "count", "fitted.params", "200",
                                                     "a:b.txt:5000", "-c.txt:5000"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(lineStarting(fit.err, "tesselfit: 2 chromosomes"), "tesselfit: 2 chromosomes, 10000 bins");
  EXPECT_EQ(linesOf(readFile(dir.file("fitted.params"))).size(), 6u);
}

// tesselfit MODEL PARAMETERS DIR on a folder of tesselbin: its chromosomes,
// bin size and observation files, the same file as the explicit form.
TEST(FitOptions, AFolderOfTesselbinIsTheExplicitForm) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("bins"));
  writeFile(dir.file("bins/chrA.txt"), readFile(ExamplesFolder + "counts.txt"));
  writeFile(dir.file("bins/chrB.txt"), "");
  writeFile(dir.file("bins/chrom.sizes"), "chrA\t1000000\nchrB\t5001\n");
  writeFile(dir.file("bins/summary.tsv"), "what\tof\tvalue\nbin_size\t.\t200\n");
  const Outcome folder = runIn(dir, TESSELFIT_PROGRAM, {"count", "folder.params", "bins"});
  ASSERT_EQ(folder.status, 0) << folder.err;
  const Outcome explicitForm =
      runIn(dir, TESSELFIT_PROGRAM, {"count", "explicit.params", "200", "bins/chrA.txt:5000", "bins/chrB.txt:26"});
  ASSERT_EQ(explicitForm.status, 0) << explicitForm.err;
  EXPECT_EQ(readFile(dir.file("folder.params")), readFile(dir.file("explicit.params")));
  EXPECT_NE(folder.err.find("tesselfit: left out 1 chromosome without data: chrB"), std::string::npos) << folder.err;
}

// The parameter file is written whole: past a file size limit the fit is
// refused in one line and an earlier file stays as it was, nothing beside it.
// (Only tesselfit runs under the limit; its standard error goes through a pipe.)
TEST(FitOptions, TheParameterFileIsWrittenWholeOrLeftAsItWas) {
  TempDir dir;
  writeFile(dir.file("fitted.params"), "279\n50\n10\n400\n0\n1\n");
  const std::string before = readFile(dir.file("fitted.params"));
  const Outcome fit = runIn(dir, "/bin/sh", {"-c", "{ (ulimit -f 0; exec \"$0\" count fitted.params 200 \"$1\") 2>&1; "
                                             "echo \"status $?\"; } | cat >&2",
                                             TESSELFIT_PROGRAM, ExamplesFolder + "counts.txt:5000"});
  EXPECT_NE(fit.err.find("\nstatus 1\n"), std::string::npos) << fit.err;
  EXPECT_EQ(lineStarting(fit.err, "tesselfit: fitted.params"), "tesselfit: fitted.params: cannot be written (File too large)");
  EXPECT_EQ(readFile(dir.file("fitted.params")), before);
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    entries += !entry.path().filename().string().starts_with(".std");
  EXPECT_EQ(entries, 1u);
}

// A progress line while the files are read, on a terminal only (script's pty),
// cleared before the fit's lines; none with --quiet or into a file.
TEST(FitOptions, ProgressOnlyOnATerminal) {
  if (!haveCommand("script")) GTEST_SKIP() << "script is not installed (Debian package bsdutils)";
  TempDir dir;
  const std::string fit = shellQuoted(TESSELFIT_PROGRAM) + " --max-iterations 2 count fitted.params 200 " +
                          shellQuoted(ExamplesFolder + "counts.txt:5000");
  const Outcome shown = runIn(dir, "script", {"-qec", fit, "/dev/null"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("\rtesselfit: reading the observation files\x1b[K\r\x1b[K"), std::string::npos) << shown.out;
  EXPECT_EQ(runIn(dir, "script", {"-qec", fit + " --quiet", "/dev/null"}).out.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(runIn(dir, "/bin/sh", {"-c", fit}).err.find("\x1b[K"), std::string::npos);
}

struct Refused {
  const char* name;
  std::vector<std::string> args;
  std::string observations;  // written as obs.txt
  std::string message;       // the one line on standard error
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class FitRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(FitRefusals, OneLineAndNoParameterFile) {
  const Refused& r = GetParam();
  TempDir dir;
  writeFile(dir.file("obs.txt"), r.observations);
  const Outcome fit = runIn(dir, TESSELFIT_PROGRAM, r.args);
  EXPECT_EQ(fit.status, 1);
  EXPECT_EQ(fit.out, "");
  EXPECT_EQ(fit.err.substr(fit.err.find_last_of('\n', fit.err.size() - 2) + 1), "tesselfit: " + r.message + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.params")));
}

// Thirty bins, a stretch of high counts among low ones.
const std::string Some = "1\t3\n2\t1\n5\t1\n9\t2\n11\t9\n12\t8\n13\t10\n14\t7\n20\t1\n25\t2\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FitRefusals,
    ::testing::Values(
        Refused{"unknown_model", {"counts", "out.params", "200", "obs.txt:30"}, Some,
                "the model counts is neither count, difference, domain, noise nor contrast (see tesselfit --help)"},
        Refused{"no_observations", {"count", "out.params", "200"}, Some,
                "a model, a parameter file, and a bin size with observation files or a folder of tesselbin are needed (see tesselfit --help)"},
        Refused{"bin_size", {"count", "out.params", "200bp", "obs.txt:30"}, Some,
                "the bin size must be a whole number from 1 to 2147483647, got '200bp' (see tesselfit --help)"},
        Refused{"no_size", {"count", "out.params", "200", "obs.txt"}, Some,
                "observations obs.txt is not OBSERVATIONS:CHROMOSOMESIZE (see tesselfit --help)"},
        Refused{"zero_size", {"count", "out.params", "200", "obs.txt:0"}, Some,
                "the chromosome size of obs.txt must be a whole number from 1 to 2147483647, got '0' (see tesselfit --help)"},
        Refused{"option_without_value", {"count", "out.params", "200", "obs.txt:30", "--tolerance"}, Some,
                "--tolerance needs a value (see tesselfit --help)"},
        Refused{"bad_tolerance", {"--tolerance", "-1", "count", "out.params", "200", "obs.txt:30"}, Some,
                "--tolerance must be a number of 0 or above, got '-1' (see tesselfit --help)"},
        Refused{"unknown_option", {"--seed", "1", "count", "out.params", "200", "obs.txt:30"}, Some,
                "unknown option --seed (see tesselfit --help)"},
        Refused{"unreadable", {"count", "out.params", "200", "missing.txt:10"}, Some,
                "missing.txt: cannot be read (No such file or directory)"},
        Refused{"bin_outside", {"count", "out.params", "200", "obs.txt:5"}, Some, "obs.txt: bin 5 lies outside its 5 bins"},
        Refused{"negative_count", {"count", "out.params", "200", "obs.txt:30"}, "1\t3\n4\t-2\n",
                "obs.txt: negative count -2 at bin 4"},
        Refused{"value_out_of_range", {"difference", "out.params", "200", "obs.txt:30"}, "1\t3\n4\t1e12\n",
                "obs.txt: the value at bin 4 does not fit 32 bits"},
        Refused{"all_zero", {"count", "out.params", "200", "obs.txt:30"}, "# nothing but\n3\t0\n",
                "no value above the 90 % quantile 0 of the observation files: the values show no foreground to fit"},
        Refused{"no_records", {"count", "out.params", "200", "obs.txt:30", "obs.txt:20"}, "# nothing\n",
                "no observation file holds a record: nothing to fit"},
        Refused{"negative_threads", {"--threads", "-1", "count", "out.params", "200", "obs.txt:30"}, Some,
                "--threads must be a whole number from 0 to 256, got '-1' (see tesselfit --help)"},
        Refused{"too_many_threads", {"count", "out.params", "200", "obs.txt:30", "--threads", "257"}, Some,
                "--threads must be a whole number from 0 to 256, got '257' (see tesselfit --help)"},
        Refused{"only_bin_zero", {"count", "out.params", "200", "obs.txt:1"}, "0\t4\n",
                "no bin after bin 0 in the observation files: nothing to fit"},
        // Every bin certain: the background's counts are all 0, its rate too.
        Refused{"fitted_outside", {"count", "out.params", "200", "obs.txt:30"}, "5\t150\n6\t200\n",
                "the fitted background rate is not positive and finite after iteration 1"},
        Refused{"unwritable", {"count", "missing/out.params", "200", "obs.txt:30"}, Some,
                "missing/out.params: cannot be written (No such file or directory)"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// describe: the values the programs take from a parameter file, one
// name<TAB>value a line in seventeen digits (the domain model's in its file's
// order); a refusal is one line on standard error with status 1.
struct Described {
  const char* name;
  std::vector<std::string> args;  // after describe; the file is p.params
  std::string file;
  std::string out;
  std::string refusal = "";  // the line on standard error
};

void PrintTo(const Described& d, std::ostream* os) { *os << d.name; }

class FitDescribe : public ::testing::TestWithParam<Described> {};

TEST_P(FitDescribe, ValuesOrOneRefusal) {
  const Described& d = GetParam();
  TempDir dir;
  writeFile(dir.file("p.params"), d.file);
  std::vector<std::string> args{"describe"};
  args.insert(args.end(), d.args.begin(), d.args.end());
  const Outcome described = runIn(dir, TESSELFIT_PROGRAM, args);
  EXPECT_EQ(described.out, d.out);
  EXPECT_EQ(described.err, d.refusal.empty() ? "" : "tesselfit: " + d.refusal + "\n");
  EXPECT_EQ(described.status, d.refusal.empty() ? 0 : 1);
}

// A domain model written by hand, two names out of the order tesselfit writes.
const std::string HandDomain =
    "# written by hand\nmodel domain\nstay 0.99\nenter 1e-4\nbin_size 50\nbackground treatment\n"
    "level_small_window 1000\nlevel_large_window 10000\nlevel_block 10000\nlevel_median_window 1000000\n"
    "level_floor 0.1\nsize 5\nbackground_scale 0.8\nforeground_scale 3.2\nweak_scale 1.6\nweak_share 0.25\n";
const std::string CountFile = "279\n50\n10\n400\n0\n1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FitDescribe,
    ::testing::Values(
        Described{"count", {"count", "p.params", "200"}, CountFile,
                  "model\tcount\nbackground rate\t0.10000000000000001\nforeground rate\t5\n"
                  "enter probability\t0.0035842293906810036\nstay probability\t0.70710678118654757\n"},
        Described{"difference", {"difference", "p.params", "200"}, "10\n60e6\n10e6\n2790e6\n0\n1\n1000\n",
                  "model\tdifference\nbackground rate\t1\nfirst foreground rate\t6\nsecond foreground rate\t1\n"
                  "enter probability\t0.0035842293906810036\nstay probability\t0.8408964152537145\n"},
        Described{"domain", {"domain", "p.params"}, HandDomain,
                  "model\tdomain\nstay\t0.98999999999999999\nenter\t0.0001\nbin_size\t50\nbackground\ttreatment\n"
                  "level_small_window\t1000\nlevel_large_window\t10000\nlevel_block\t10000\n"
                  "level_median_window\t1000000\nlevel_floor\t0.10000000000000001\nsize\t5\n"
                  "background_scale\t0.80000000000000004\nforeground_scale\t3.2000000000000002\n"
                  "weak_scale\t1.6000000000000001\nweak_share\t0.25\nenrichment\t4\nweak enrichment\t2\n"
                  "mean domain length\t4999.9999999999955\n"},
        Described{"wrong_model", {"domain", "p.params"}, CountFile, "",
                  "p.params: not a domain parameter file (tesselfit domain writes one)"},
        Described{"domain_name_twice", {"domain", "p.params"}, HandDomain + "weak_share 2\n", "",
                  "p.params:17: weak_share given twice (first on line 16)"},
        Described{"count_refused_value", {"count", "p.params", "200"}, "279\n50\n0\n400\n0\n1\n", "",
                  "Invalid parameter lambdaForeground = inf: must be positive and finite"},
        Described{"missing_bin_size", {"count", "p.params"}, CountFile, "",
                  "describe count needs the bin size of the parameter file: describe count PARAMETERS BINSIZE "
                  "(see tesselfit --help)"},
        Described{"bin_size_of_domain", {"domain", "p.params", "200"}, HandDomain, "",
                  "the domain model's parameter file holds its bin size: describe domain PARAMETERS "
                  "(see tesselfit --help)"},
        Described{"unknown_model", {"counts", "p.params", "200"}, CountFile, "",
                  "the model counts is neither count, difference, domain, noise nor contrast (see tesselfit --help)"},
        Described{"unreadable", {"difference", "missing.params", "200"}, CountFile, "",
                  "missing.params: cannot be read (No such file or directory)"}),
    [](const ::testing::TestParamInfo<Described>& info) { return std::string(info.param.name); });

TEST(FitHelp, UsageAndVersionOnStandardOutput) {
  TempDir dir;
  const Outcome help = runIn(dir, TESSELFIT_PROGRAM, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE", 0), 0u);
  EXPECT_NE(help.out.find("\n       tesselfit describe count|difference|domain|noise|contrast PARAMETERS [BINSIZE]\n"), std::string::npos);
  // The defaults as the loop has them.
  EXPECT_NE(help.out.find("at most N iterations (default 200),\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("less than X of itself (default 1e-06),\n"), std::string::npos) << help.out;
  const Outcome version = runIn(dir, TESSELFIT_PROGRAM, {"--version"});
  EXPECT_EQ(version.out, "tesselfit 1.0.0\n");
  // An answer standard output cannot take ends the run with 31.
  const Outcome full = runIn(dir, "/bin/sh", {"-c", "exec \"$0\" --version >/dev/full", TESSELFIT_PROGRAM});
  EXPECT_EQ(full.status, 31);
  EXPECT_EQ(full.err, "tesselfit: standard output could not be written (No space left on device)\n");
}

}  // namespace
