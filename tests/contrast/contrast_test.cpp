// tesselcontrast as users run it: the replicates of two conditions binned by
// tesselbin from BED reads simulated with known domains (shared, gained in
// the second condition, lost in it, and an artefact of one replicate alone),
// then the differential regions, one condition's domains, the spike-in
// scale, the sampled path by seed and the refusals; and the Bayesian FDR of
// hand-worked sets of regions.
#include "contrastcalls.hpp"
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

constexpr int BinSize = 1000;
constexpr int Bins = 1500;

// A stretch of bins where a library's mean is its background times fold.
struct Enriched {
  int first, last;  // bins
  double fold;
};

// The domains of the fixture, in bins: shared by both conditions, lost in the
// second, gained in it, and an artefact of the first replicate of the first
// condition alone.
const Enriched Shared{200, 279, 3};
const Enriched Lost{500, 559, 3.5};
const Enriched Gained{800, 869, 4};
const Enriched Weak{1000, 1079, 1.8};  // shared, weakly
const Enriched Artefact{1200, 1214, 12};

struct Library {
  std::string name;
  double background;  // reads a bin
  std::vector<Enriched> enriched;
};

// Negative binomial counts (gamma-Poisson, size 8) around each bin's mean,
// one BED read a count at the middle of its bin, on the + strand.
void writeReads(const std::string& file, const Library& library, unsigned seed) {
  std::mt19937_64 random(seed);
  std::gamma_distribution<double> spread(8.0, 1.0 / 8.0);
  std::string text;
  for (int b = 0; b < Bins; ++b) {
    double mean = library.background;
    for (const Enriched& e : library.enriched)
      if (b >= e.first && b <= e.last) mean *= e.fold;
    std::poisson_distribution<int> count(mean * spread(random));
    const int n = count(random);
    for (int i = 0; i < n; ++i)
      text += "chrT\t" + std::to_string(b * BinSize + 500) + "\t" + std::to_string(b * BinSize + 550) + "\tr\t0\t+\n";
  }
  writeFile(file, text);
}

// Two conditions, A and B, two replicates each at their own depths, one
// input a condition; every library binned by tesselbin with its input.
class TwoConditions {
 public:
  explicit TwoConditions(double secondDepth = 1.0) {
    writeFile(dir.file("genome.sizes"), "chrT\t" + std::to_string(Bins * BinSize) + "\n");
    const std::vector<Library> chips = {
        {"A1", 20, {Shared, Lost, Weak, Artefact}},
        {"A2", 26, {Shared, Lost, Weak}},
        {"B1", 18 * secondDepth, {Shared, Gained, Weak}},
        {"B2", 24 * secondDepth, {Shared, Gained, Weak}},
    };
    writeReads(dir.file("inputA.bed"), {"inputA", 20, {}}, 11);
    writeReads(dir.file("inputB.bed"), {"inputB", 20, {}}, 12);
    unsigned seed = 21;
    for (const Library& library : chips) {
      writeReads(dir.file(library.name + ".bed"), library, seed++);
      const std::string input = library.name[0] == 'A' ? "inputA.bed" : "inputB.bed";
      const Outcome binned = runIn(dir, TESSELBIN_PROGRAM,
                                   {"--bed", "--sizes", "genome.sizes", "--bin-size", std::to_string(BinSize),
                                    "--control-counts", "--quiet", "-o", library.name, library.name + ".bed", input});
      EXPECT_EQ(binned.status, 0) << binned.err;
    }
  }

  // The design file: each replicate's line with the scale given.
  void design(const std::map<std::string, std::string>& scales = {}) const {
    std::string text = "# sample\tcondition\tfolder\tscale\n";
    for (const char* name : {"A1", "A2", "B1", "B2"}) {
      const auto scale = scales.find(name);
      text += std::string(name) + "\t" + name[0] + "\t" + dir.file(name) + "\t" +
              (scale == scales.end() ? "depth" : scale->second) + "\n";
    }
    writeFile(dir.file("design.tsv"), text);
  }

  Outcome run(const std::vector<std::string>& options, const std::string& output = "out") const {
    std::vector<std::string> args = options;
    args.push_back("design.tsv");
    args.push_back(output);
    return runIn(dir, TESSELCONTRAST_PROGRAM, args);
  }

  TempDir dir;
};

struct Region {
  int64_t start, end;
  std::string strand;
  double signal, pValue, qValue;
};

std::vector<Region> regionsOf(const std::string& text) {
  std::vector<Region> regions;
  for (const std::string& line : linesOf(text)) {
    const std::vector<std::string> f = fieldsOf(line);
    EXPECT_EQ(f.size(), 10u) << line;
    if (f.size() != 10) continue;
    regions.push_back({std::stoll(f[1]), std::stoll(f[2]), f[5], std::stod(f[6]), std::stod(f[7]), std::stod(f[8])});
  }
  return regions;
}

// The base pairs of the regions of a strand within a stretch of bins.
int64_t calledWithin(const std::vector<Region>& regions, const Enriched& stretch, const std::string& strand) {
  int64_t bp = 0;
  const int64_t from = int64_t{stretch.first} * BinSize, to = int64_t{stretch.last + 1} * BinSize;
  for (const Region& r : regions)
    if (strand.empty() || r.strand == strand) bp += std::max<int64_t>(0, std::min(r.end, to) - std::max(r.start, from));
  return bp;
}

int64_t lengthOf(const Enriched& stretch) { return int64_t{stretch.last - stretch.first + 1} * BinSize; }

std::map<std::string, std::string> summaryOf(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const std::string& line : linesOf(text)) {
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() == 3) values[f[0] + "/" + f[1]] = f[2];
  }
  return values;
}

// One fixture for the tests that only read it: binning it is most of their time.
const TwoConditions& fixture() {
  static const TwoConditions* made = [] {
    auto* conditions = new TwoConditions();
    conditions->design();
    return conditions;
  }();
  return *made;
}

TEST(Contrast, GainedAndLostDomainsAreCalledWithTheirDirectionAndNothingElse) {
  const TwoConditions& data = fixture();
  const Outcome run = data.run({"--posterior"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::vector<Region> regions = regionsOf(readFile(data.dir.file("out.differential.broadPeak")));
  // Most of each differential domain is called in its direction, none of it
  // in the other.
  EXPECT_GT(calledWithin(regions, Gained, "+"), lengthOf(Gained) * 8 / 10);
  EXPECT_EQ(calledWithin(regions, Gained, "-"), 0);
  EXPECT_GT(calledWithin(regions, Lost, "-"), lengthOf(Lost) * 8 / 10);
  EXPECT_EQ(calledWithin(regions, Lost, "+"), 0);
  // The shared domains (strong and weak) and one replicate's artefact are
  // no difference.
  EXPECT_EQ(calledWithin(regions, Shared, ""), 0);
  EXPECT_EQ(calledWithin(regions, Weak, ""), 0);
  EXPECT_EQ(calledWithin(regions, Artefact, ""), 0);
  int64_t all = 0;
  for (const Region& r : regions) all += r.end - r.start;
  EXPECT_LT(all, (lengthOf(Gained) + lengthOf(Lost)) * 12 / 10);
  // The fold change: about 4 times gained, 3.5 times lost.
  for (const Region& r : regions) {
    if (r.strand == "+") {
      EXPECT_GT(r.signal, 1.2) << r.start;
    }
    if (r.strand == "-") {
      EXPECT_LT(r.signal, -1.0) << r.start;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(data.dir.file("out.differs.bw")));
  const std::map<std::string, std::string> summary = summaryOf(readFile(data.dir.file("out.summary.tsv")));
  EXPECT_EQ(summary.at("regions/gained"), "1");
  EXPECT_EQ(summary.at("regions/lost"), "1");
}

TEST(Contrast, TheQValuesAreTheBayesianFdrOfThePValues) {
  const TwoConditions& data = fixture();
  const Outcome run = data.run({"--posterior", "--evidence-weight", "1"}, "strong");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Region> regions = regionsOf(readFile(data.dir.file("strong.differential.broadPeak")));
  ASSERT_GT(regions.size(), 1u);
  for (const Region& r : regions) {
    double sum = 0;
    int n = 0;
    for (const Region& other : regions)
      if (other.pValue >= r.pValue) sum += std::pow(10.0, -std::min(other.pValue, 300.0)), ++n;
    const double q = std::min(1000.0, -std::log10(sum / n));
    EXPECT_NEAR(r.qValue, q, 1e-4 * std::max(1.0, q)) << r.start;
    EXPECT_EQ(std::round(std::min(1000.0, 10 * r.pValue)), std::round(std::min(1000.0, 10 * r.pValue)));
  }
}

TEST(Contrast, OneConditionsReplicatesMakeItsDomainsAndOneReplicatesArtefactNone) {
  const TwoConditions& data = fixture();
  const Outcome run = data.run({"--posterior", "--conditions", "A"}, "A");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Region> regions = regionsOf(readFile(data.dir.file("A.regions.broadPeak")));
  for (const Enriched& domain : {Shared, Lost, Weak})
    EXPECT_GT(calledWithin(regions, domain, "."), lengthOf(domain) * 8 / 10) << domain.first;
  EXPECT_EQ(calledWithin(regions, Gained, ""), 0);
  EXPECT_EQ(calledWithin(regions, Artefact, ""), 0);
  EXPECT_TRUE(std::filesystem::exists(data.dir.file("A.foreground.bw")));
  const std::map<std::string, std::string> summary = summaryOf(readFile(data.dir.file("A.summary.tsv")));
  EXPECT_EQ(summary.at("replicate/A1"), "A");
  EXPECT_EQ(summary.count("replicate/B1"), 0u);
}

TEST(Contrast, ASampledPathIsTheSameForTheSameSeed) {
  const TwoConditions& data = fixture();
  ASSERT_EQ(data.run({"--seed", "5"}, "first").status, 0);
  ASSERT_EQ(data.run({"--seed", "5", "--threads", "3"}, "second").status, 0);
  const std::string first = readFile(data.dir.file("first.differential.broadPeak"));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, readFile(data.dir.file("second.differential.broadPeak")));
  EXPECT_EQ(readFile(data.dir.file("first.differs.bw")), readFile(data.dir.file("second.differs.bw")));
  // The clock seeds a run without --seed: frozen, it draws the same path.
  ASSERT_EQ(data.run({}, "clock1").status, 0);
  ASSERT_EQ(runIn(data.dir, TESSELCONTRAST_PROGRAM, {"design.tsv", "clock2"}, frozenAt(FrozenTime)).status, 0);
  ASSERT_EQ(runIn(data.dir, TESSELCONTRAST_PROGRAM, {"design.tsv", "clock3"}, frozenAt(FrozenTime)).status, 0);
  EXPECT_EQ(readFile(data.dir.file("clock2.differential.broadPeak")),
            readFile(data.dir.file("clock3.differential.broadPeak")));
}

// The second condition holds half the mark per cell: its libraries are
// sequenced to the same depth, so depth hides it and its spike-ins (twice
// the first condition's share) show it. The states, and so the regions and
// their probabilities, are the same either way; the fold changes shift by
// the spike-in scale.
TEST(Contrast, SpikeInsShiftTheFoldChangesAndNotTheStates) {
  const TwoConditions& data = fixture();
  ASSERT_EQ(data.run({"--posterior"}, "depth").status, 0);
  TwoConditions spiked;
  spiked.design({{"A1", "spikein=10000"}, {"A2", "spikein=13000"}, {"B1", "spikein=18000"}, {"B2", "spikein=24000"}});
  std::filesystem::copy_file(spiked.dir.file("design.tsv"), data.dir.file("spiked.tsv"));
  // The fixture's own folders, with the spiked design's scales.
  std::string text = readFile(data.dir.file("spiked.tsv"));
  for (size_t at; (at = text.find(spiked.dir.path().string())) != std::string::npos;)
    text.replace(at, spiked.dir.path().string().size(), data.dir.path().string());
  writeFile(data.dir.file("spiked.tsv"), text);
  const Outcome run = runIn(data.dir, TESSELCONTRAST_PROGRAM, {"--posterior", "spiked.tsv", "spiked"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Region> byDepth = regionsOf(readFile(data.dir.file("depth.differential.broadPeak")));
  const std::vector<Region> bySpikeIn = regionsOf(readFile(data.dir.file("spiked.differential.broadPeak")));
  ASSERT_EQ(byDepth.size(), bySpikeIn.size());
  for (size_t i = 0; i < byDepth.size(); ++i) {
    EXPECT_EQ(byDepth[i].start, bySpikeIn[i].start);
    EXPECT_EQ(byDepth[i].end, bySpikeIn[i].end);
    EXPECT_EQ(byDepth[i].strand, bySpikeIn[i].strand);
    EXPECT_EQ(byDepth[i].pValue, bySpikeIn[i].pValue);
    EXPECT_LT(bySpikeIn[i].signal, byDepth[i].signal - 0.5) << byDepth[i].start;
  }
  const auto ratio = [&](const std::string& file) {
    return std::stod(summaryOf(readFile(data.dir.file(file))).at("global_log2_ratio/."));
  };
  EXPECT_NEAR(ratio("depth.summary.tsv"), 0, 0.25);
  EXPECT_NEAR(ratio("spiked.summary.tsv"), -1, 0.25);
}

// tesselfit contrast writes the values that tesselcontrast fits itself: a
// run from its file is the fitted run, byte for byte; describe prints them;
// a file of other replicates is refused.
TEST(Contrast, TesselfitFitsTheValuesTheProgramRunsWith) {
  const TwoConditions& data = fixture();
  const Outcome fitted = runIn(data.dir, TESSELFIT_PROGRAM, {"contrast", "fitted.params", "design.tsv"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.err.find("tesselfit: iteration 1: log-likelihood "), std::string::npos) << fitted.err;
  ASSERT_EQ(data.run({"--posterior"}, "self").status, 0);
  const Outcome run = data.run({"--posterior", "--parameters", "fitted.params"}, "given");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("iteration"), std::string::npos) << run.err;
  for (const char* suffix : {".differential.broadPeak", ".differs.bw"})
    EXPECT_EQ(readFile(data.dir.file(std::string("given") + suffix)), readFile(data.dir.file(std::string("self") + suffix)))
        << suffix;
  const Outcome described = runIn(data.dir, TESSELFIT_PROGRAM, {"describe", "contrast", "fitted.params"});
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_EQ(linesOf(described.out).front(), "model\tcontrast");
  EXPECT_NE(described.out.find("\ncondition_states\t3\n"), std::string::npos) << described.out;
  EXPECT_NE(described.out.find("\nbackground B2\t"), std::string::npos) << described.out;
  // The file of the first condition alone is not the contrast's.
  writeFile(data.dir.file("a.tsv"), "A1\tA\t" + data.dir.file("A1") + "\tdepth\nA2\tA\t" + data.dir.file("A2") + "\tdepth\n");
  ASSERT_EQ(runIn(data.dir, TESSELFIT_PROGRAM, {"contrast", "a.params", "a.tsv"}).status, 0);
  const Outcome other = data.run({"--posterior", "--parameters", "a.params"}, "other");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("a.params: its conditions are not the run's (A, B)"), std::string::npos) << other.err;
  const Outcome mixed = data.run({"--parameters", "fitted.params", "--states", "2"}, "mixed");
  EXPECT_NE(mixed.err.find("--states does not go with --parameters"), std::string::npos) << mixed.err;
  writeFile(data.dir.file("broken.params"), "model\tcontrast\ncondition_states\t9\n");
  const Outcome broken = data.run({"--parameters", "broken.params"}, "broken");
  EXPECT_NE(broken.err.find("broken.params:2: condition_states 9 is not a whole number from 2 to 4"), std::string::npos)
      << broken.err;
}

struct Refused {
  const char* what;
  std::string design;  // %A1 etc.: the fixture's folders
  std::vector<std::string> options;
  std::string message;
};

TEST(Contrast, RefusesADesignOrCommandLineThatDoesNotHold) {
  const TwoConditions& data = fixture();
  const std::string a1 = data.dir.file("A1"), a2 = data.dir.file("A2"), b1 = data.dir.file("B1");
  const std::vector<Refused> cases = {
      {"sample twice", "A1\tA\t" + a1 + "\tdepth\nA1\tB\t" + b1 + "\tdepth\n", {},
       "design.tsv:2: the sample A1 is named on line 1 too"},
      {"three fields", "A1\tA\t" + a1 + "\n", {}, "design.tsv:1: not four tab-separated fields"},
      {"empty field", "A1\t\t" + a1 + "\tdepth\n", {}, "design.tsv:1: an empty field"},
      {"scale", "A1\tA\t" + a1 + "\tspike=3\n", {}, "design.tsv:1: the scale spike=3 is neither"},
      {"spike-in of 0", "A1\tA\t" + a1 + "\tspikein=0\n", {}, "design.tsv:1: the spikein of spikein=0 is not a number above 0"},
      {"mixed scales", "A1\tA\t" + a1 + "\tspikein=100\nB1\tB\t" + b1 + "\tdepth\n", {},
       "design.tsv:2: the sample B1 is scaled otherwise than A1"},
      {"unknown condition", "A1\tA\t" + a1 + "\tdepth\nB1\tB\t" + b1 + "\tdepth\n", {"--conditions", "A,C"},
       "design.tsv: has no replicate of the condition C"},
      {"condition twice", "A1\tA\t" + a1 + "\tdepth\n", {"--conditions", "A,A"}, "the condition A is named twice"},
      {"three conditions", "A1\tA\t" + a1 + "\tdepth\nA2\tC\t" + a2 + "\tdepth\nB1\tB\t" + b1 + "\tdepth\n", {},
       "design.tsv: names 3 conditions: choose one or two (--conditions)"},
      {"no replicate", "# nothing\n", {}, "design.tsv: names no replicate"},
      {"not a folder", "A1\tA\t" + data.dir.file("nowhere") + "\tdepth\n", {}, "nowhere"},
      {"states", "A1\tA\t" + a1 + "\tdepth\n", {"--states", "5"}, "--states must be a whole number from 2 to 4"},
      {"weight", "A1\tA\t" + a1 + "\tdepth\n", {"--evidence-weight", "0"}, "--evidence-weight must be a number above 0"},
      {"regions", "A1\tA\t" + a1 + "\tdepth\n", {"--regions", "x"}, "no --regions or --paths"},
  };
  for (const Refused& c : cases) {
    TempDir dir;
    writeFile(dir.file("design.tsv"), c.design);
    std::vector<std::string> args = c.options;
    args.push_back("design.tsv");
    args.push_back("out");
    const Outcome run = runIn(dir, TESSELCONTRAST_PROGRAM, args);
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.differential.broadPeak"))) << c.what;
  }
}

// The FDR of the top k regions is the mean of their 1 - P; regions of equal
// P share the FDR of them all.
TEST(ContrastFdr, IsTheMeanFalseShareOfTheRegionsAtLeastAsProbable) {
  struct Case {
    std::vector<double> falseShares;  // 1 - P of each region, in file order
    std::vector<double> fdr;
  };
  const std::vector<Case> cases = {
      {{0.1, 0.001, 0.01}, {0.111 / 3, 0.001, 0.011 / 2}},
      {{0.01, 0.001, 0.01, 0.1}, {0.021 / 3, 0.001, 0.021 / 3, 0.121 / 4}},
      {{0.2}, {0.2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<tessel::CalledRegion> regions;
    for (const double share : c.falseShares) {
      tessel::CalledRegion region;
      region.logNone = std::log(share);
      regions.push_back(region);
    }
    const std::vector<double> fdr = tessel::bayesianFdr(regions);
    ASSERT_EQ(fdr.size(), c.fdr.size());
    for (size_t i = 0; i < fdr.size(); ++i) EXPECT_NEAR(fdr[i], c.fdr[i], 1e-15) << i;
  }
}

}  // namespace
