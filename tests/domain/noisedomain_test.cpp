// The domain model with correlated noise as users run it: tesselfit noise on
// folders laid out bin by bin, tesseldomain on the fitted file or on one
// written by hand; a stored file of the two-state model runs as it always did,
// and its regions weighed by whether they hold foreground
// (--region-probability holds) as the noise model weighs its own.
#include "programs.hpp"
#include "tempdir.hpp"
#include "textlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A folder of tesselbin made from a layout (layoutfolder.cpp), in 1 kb bins.
struct Layout {
  TempDir dir;
  std::string folder = dir.file("bins");
  explicit Layout(const std::string& layout) {
    std::filesystem::create_directory(folder);
    writeFile(dir.file("layout"), layout);
    const Outcome made = runIn(dir, LAYOUTFOLDER_PROGRAM, {dir.file("layout"), folder});
    EXPECT_EQ(made.status, 0) << made.err;
  }
  Outcome fit(const std::string& parameters, const std::vector<std::string>& options = {}) const {
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("noise"), parameters, folder}) args.push_back(a);
    return runIn(dir, TESSELFIT_PROGRAM, args);
  }
  Outcome run(const std::vector<std::string>& options, const std::string& parameters, const std::string& chromosome) const {
    std::vector<std::string> args = options;
    for (const std::string& a : {parameters, folder, chromosome, chromosome + ".result"}) args.push_back(a);
    return runIn(dir, TESSELDOMAIN_PROGRAM, args);
  }
  std::string read(const std::string& name) const { return readFile(dir.file(name)); }
};

struct Bin {
  int state;
  double probability;
};

// Every bin of a result file.
std::map<long, Bin> binsOf(const std::string& result) {
  std::map<long, Bin> bins;
  for (const std::string& line : linesOf(result)) {
    const std::vector<std::string> f = fieldsOf(line);
    bins[std::stol(f[0])] = {std::stoi(f[1]), std::stod(f[2])};
  }
  return bins;
}

struct RegionLine {
  long first, last;  // bins
  int score;
  double probability;
  double complement;  // 1 - P at full precision
};

std::vector<RegionLine> regionsOf(const std::string& text) {
  std::vector<RegionLine> regions;
  for (const std::string& line : linesOf(text)) {
    const std::vector<std::string> f = fieldsOf(line);
    EXPECT_EQ(f.size(), 10u) << line;
    regions.push_back(
        {std::stol(f[1]) / 1000, std::stol(f[2]) / 1000 - 1, std::stoi(f[4]), std::stod(f[6]), std::stod(f[9])});
  }
  return regions;
}

// A hand-written model of 1 kb bins with a control: 9.3 % of the bins in the
// foreground at rest.
const std::string FixedModel =
    "model\tdomain\nbin_size\t1000\nbackground\tcontrol\nlevel_small_window\t1000\nlevel_large_window\t10000\n"
    "level_block\t10000\nlevel_median_window\t1000000\nlevel_floor\t0.5\nsize\t10\nbackground_scale\t1\n"
    "noise_spread\t0.1\nnoise_jump\t0.1\nweak_enrichment\t2\nstrong_enrichment\t4\npeak_enrichment\t8\n"
    "weak_enter\t0.001\nstrong_enter\t0.001\npeak_enter\t0.001\ndomain_stay\t0.98\npeak_stay\t0.5\n";
constexpr double FixedPrior = (0.001 / 0.02 * 2 + 0.001 / 0.5) / (1 + 0.001 / 0.02 * 2 + 0.001 / 0.5);

// A stored file of the two-state model runs exactly as the landed build ran
// it: posterior and sampled by seed, weighed by 20 paths, without
// --region-probability and with all. holds keeps the path and the result
// file, and weighs the same regions higher; one sampled path gives every
// region P 1 either way.
TEST(NoiseDomainFile, AStoredTwoStateFileRunsAsBefore) {
  TempDir dir;
  const std::string folder = dir.file("bins");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(runIn(dir, SIMULATEDOMAIN_PROGRAM, {"11", "3000", "1", "0.002", "0.98", "1", "3", "5", folder}).status, 0);
  const std::string data = DOMAIN_TEST_DATA;
  const std::string parameters = data + "/twostate.params";
  const auto run = [&](std::vector<std::string> options, const std::string& out) {
    for (const std::string& a : {std::string("--regions"), out + ".regions", parameters, folder, std::string("c1"), out})
      options.push_back(a);
    const Outcome o = runIn(dir, TESSELDOMAIN_PROGRAM, options);
    EXPECT_EQ(o.status, 0) << o.err;
    return std::pair{readFile(dir.file(out)), readFile(dir.file(out + ".regions"))};
  };
  struct Case {
    std::vector<std::string> options;
    std::string result, regions;  // the stored files, or "" for those of the run of sameAs
    std::vector<std::string> sameAs;
  };
  const std::vector<Case> cases = {
      {{"--posterior"}, "twostate-posterior.result", "twostate-posterior.regions", {}},
      {{"--seed", "4", "--paths", "20"}, "twostate-seed4.result", "twostate-seed4-paths20.regions", {}},
      {{"--posterior", "--region-probability", "all"}, "twostate-posterior.result", "twostate-posterior.regions", {}},
      {{"--seed", "4", "--paths", "20", "--region-probability", "all"}, "twostate-seed4.result",
       "twostate-seed4-paths20.regions", {}},
      {{"--seed", "4", "--region-probability", "holds"}, "twostate-seed4.result", "", {"--seed", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    const auto [result, regions] = run(c.options, "r");
    EXPECT_EQ(result, readFile(data + "/" + c.result));
    if (!c.regions.empty()) {
      EXPECT_EQ(regions, readFile(data + "/" + c.regions));
    } else {
      EXPECT_EQ(regions, run(c.sameAs, "o").second);
    }
  }
  const auto [result, regions] = run({"--posterior", "--region-probability", "holds"}, "h");
  EXPECT_EQ(result, readFile(data + "/twostate-posterior.result"));
  const std::vector<RegionLine> all = regionsOf(readFile(data + "/twostate-posterior.regions"));
  const std::vector<RegionLine> holds = regionsOf(regions);
  ASSERT_EQ(holds.size(), all.size());
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(holds[k].first, all[k].first);
    EXPECT_EQ(holds[k].last, all[k].last);
    EXPECT_LT(holds[k].complement, all[k].complement) << k;
    EXPECT_GT(holds[k].score, all[k].score) << k;
  }
}

// A two-state model of 1 kb bins, written by hand.
const std::string TwoStateModel =
    "model\tdomain\nbin_size\t1000\nbackground\tcontrol\nlevel_small_window\t5000\nlevel_large_window\t50000\n"
    "level_block\t50000\nlevel_median_window\t5000000\nlevel_floor\t0.3\nsize\t5\nbackground_scale\t1\n"
    "foreground_scale\t3\nweak_scale\t1.5\nweak_share\t0.3\nenter\t0.002\nstay\t0.98\n";

// A domain of 400 kb and one of 8 kb: P(all of it) ranks the long one
// below the short one, where a bin or two of its 400 may be background;
// P(it holds foreground) ranks it first, at least as high as the posterior
// of each of its bins, and uses the score's range.
TEST(RegionProbability, HoldsRanksALongDomainAboveAShortOne) {
  const Layout l("seed 3\nsize 5\nchrom c1 6000 6 6\nstretch c1 1000 1400 2.5 1\nstretch c1 4000 4008 3 1\n");
  writeFile(l.dir.file("p"), TwoStateModel);
  ASSERT_EQ(l.run({"--posterior", "--regions", "a.regions"}, "p", "c1").status, 0);
  const std::string allResult = l.read("c1.result");
  const Outcome run = l.run({"--posterior", "--region-probability", "holds", "--regions", "h.regions"}, "p", "c1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(l.read("c1.result"), allResult);
  const std::vector<RegionLine> all = regionsOf(l.read("a.regions"));
  const std::vector<RegionLine> holds = regionsOf(l.read("h.regions"));
  ASSERT_EQ(all.size(), 2u) << l.read("a.regions");
  ASSERT_EQ(holds.size(), 2u);
  EXPECT_GE(all[0].last - all[0].first, 350);
  EXPECT_LE(all[1].last - all[1].first, 10);
  EXPECT_LT(all[0].score, all[1].score);
  EXPECT_GT(holds[0].score, holds[1].score);
  EXPECT_GT(holds[1].score, 50);
  const std::map<long, Bin> bins = binsOf(allResult);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_LT(holds[k].complement, all[k].complement) << k;
    for (long i = holds[k].first; i <= holds[k].last; ++i) EXPECT_LE(holds[k].complement, 1 - bins.at(i).probability + 1e-6) << i;  // six digits
  }
}

// What --region-probability takes of each model: the noise model's regions
// hold foreground already (holds is the run without the option, all is
// refused); the two-state model's sampled paths weigh a region only by all
// of it.
TEST(RegionProbability, WhatEachModelTakes) {
  const Layout l("seed 9\nchrom c1 3000 5 5\nstretch c1 1000 1040 4 1\n");
  writeFile(l.dir.file("n"), FixedModel);
  writeFile(l.dir.file("t"), TwoStateModel);
  ASSERT_EQ(l.run({"--posterior", "--regions", "plain.regions"}, "n", "c1").status, 0);
  const std::string plain = l.read("c1.result") + l.read("plain.regions");
  struct Case {
    std::vector<std::string> options;
    std::string parameters;
    int status;
    std::string err;  // the refusal, or "" for the noise model's run without the option
  };
  const std::vector<Case> cases = {
      {{"--posterior", "--region-probability", "holds"}, "n", 0, ""},
      {{"--posterior", "--region-probability", "all"}, "n", 1,
       "tesseldomain: n: holds the model with correlated noise, whose region P is that the region holds foreground: "
       "--region-probability takes holds only\n"},
      {{"--paths", "20", "--region-probability", "holds"}, "t", 1,
       "tesseldomain: t: holds the two-state domain model, whose sampled paths weigh a region by all of it: "
       "--region-probability holds takes --posterior or one path\n"},
      {{"--posterior", "--region-probability", "some"}, "t", 1,
       "tesseldomain: --region-probability must be holds or all, got 'some' (see tesseldomain --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back() + " " + c.parameters);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--regions", "k.regions"});
    const Outcome run = l.run(options, c.parameters, "c1");
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(l.read("c1.result") + l.read("k.regions"), plain);
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

// A file holds the values of one chain: the noise model's, or the two-state
// model's; each group whole.
TEST(NoiseDomainFile, OneModelsValuesWhole) {
  const Layout l("chrom c1 100 5 5\n");
  struct Case {
    std::string what, text, refusal;
  };
  const std::string twoState = "foreground_scale\t3\n";
  const std::vector<Case> cases = {
      {"a value of the other model", FixedModel + twoState,
       "p:21: foreground_scale is a value of the two-state domain model, and the file holds those of the noise model"},
      {"a value of the noise model missing", FixedModel.substr(0, FixedModel.find("peak_stay")), "p: no value for peak_stay"},
      {"entries of 1 in all", [] {
         std::string t = FixedModel;
         t.replace(t.find("weak_enter\t0.001"), 16, "weak_enter\t0.998");
         return t;
       }(),
       "p: weak_enter, strong_enter and peak_enter must add up to less than 1"},
  };
  for (const Case& c : cases) {
    writeFile(l.dir.file("p"), c.text);
    const Outcome run = l.run({}, "p", "c1");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, "tesseldomain: " + c.refusal + "\n") << c.what;
  }
}

// tesselfit noise finds weak and strong domains beside a control, each one
// region that holds them with a probability near 1; the same file on any
// number of threads; posterior, seeded and weighed runs.
TEST(NoiseDomainFit, FitsWeakAndStrongDomainsAndRunsThem) {
  std::string layout = "seed 5\nchrom c1 30000 5 5\nchrom c2 30000 5 5\n";
  for (long at = 1000; at < 29000; at += 2000)
    layout += "stretch c" + std::to_string(1 + at / 2000 % 2) + " " + std::to_string(at) + " " +
              std::to_string(at + 20 + at % 7 * 5) + (at / 1000 % 4 == 1 ? " 2 1\n" : " 5 1\n");
  const Layout l(layout);
  const Outcome fitted = l.fit("n.params", {"--threads", "1"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  ASSERT_EQ(l.fit("three.params", {"--threads", "3"}).status, 0);
  EXPECT_EQ(l.read("n.params"), l.read("three.params"));
  std::map<std::string, std::string> v = valuesOf(l.read("n.params"));
  EXPECT_EQ(v["model"], "domain");
  EXPECT_EQ(v.count("foreground_scale") + v.count("enter") + v.count("stay"), 0u);
  EXPECT_NEAR(std::stod(v["background_scale"]), 1, 0.15);
  EXPECT_NEAR(std::stod(v["weak_enrichment"]), 2, 0.4);
  EXPECT_NEAR(std::stod(v["strong_enrichment"]), 5, 1);
  const Outcome described = runIn(l.dir, TESSELFIT_PROGRAM, {"describe", "noise", "n.params"});
  ASSERT_EQ(described.status, 0) << described.err;
  std::map<std::string, std::string> d = valuesOf(described.out);
  for (const auto& [name, value] : v)
    if (name != "model") {
      EXPECT_EQ(d[name], value) << name;
    }
  EXPECT_EQ(d["enrichment"], v["strong_enrichment"]);
  EXPECT_NEAR(std::stod(d["mean domain length"]), 1000 / (1 - std::stod(v["domain_stay"])), 1e-6);

  for (const std::string c : {"c1", "c2"}) {
    const Outcome run = l.run({"--posterior", "--regions", c + ".regions"}, "n.params", c);
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<long> truth;
    for (const std::string& line : linesOf(readFile(l.folder + "/" + c + ".truth"))) truth.insert(std::stol(line));
    const std::map<long, Bin> bins = binsOf(l.read(c + ".result"));
    long called = 0, both = 0;
    for (const auto& [bin, b] : bins)
      if (b.state == 1) ++called, both += static_cast<long>(truth.count(bin));
    EXPECT_GT(double(both) / double(truth.size()), 0.9) << c << " recall";
    EXPECT_GT(double(both) / double(called), 0.8) << c << " precision";
    const std::vector<RegionLine> regions = regionsOf(l.read(c + ".regions"));
    EXPECT_EQ(regions.size(), 7u) << c;
    // The score is 10 x -log10 P(every bin background), at most 1000: the
    // strong domains (of c2) dark, the weak ones (of c1) light.
    for (const RegionLine& r : regions) {
      EXPECT_GT(r.probability, 0.95) << c << " " << r.first;
      EXPECT_GT(r.score, c == "c2" ? 300 : 10) << c << " " << r.first;
      EXPECT_LT(r.score, c == "c2" ? 1001 : 200) << c << " " << r.first;
    }
  }
  const Outcome seeded = l.run({"--seed", "5", "--regions", "k.regions", "--paths", "20"}, "n.params", "c1");
  ASSERT_EQ(seeded.status, 0) << seeded.err;
  const std::string drawn = l.read("c1.result");
  ASSERT_EQ(l.run({"--seed", "5"}, "n.params", "c1").status, 0);
  EXPECT_EQ(l.read("c1.result"), drawn);
  ASSERT_EQ(l.run({"--seed", "6"}, "n.params", "c1").status, 0);
  EXPECT_NE(l.read("c1.result"), drawn);
  for (const RegionLine& r : regionsOf(l.read("k.regions"))) {
    const double share = r.probability * 20;
    EXPECT_NEAR(share, std::round(share), 1e-3) << r.first;
  }
}

// A model written by hand on stretches laid out: what each stretch gives.
TEST(NoiseDomainRun, WhatEachStretchGives) {
  const Layout l(
      "seed 9\nchrom c1 8000 5 5\n"
      "stretch c1 1000 1005 20 20\n"   // a spike shared with the control
      "stretch c1 2000 2040 4 1\n"     // a domain
      "stretch c1 3000 3400 0 0\n"     // no read in either sample
      "stretch c1 5000 5040 4 1\nstretch c1 5000 5040 1 4\n"  // treatment at the control's level
      "chrom c2 5000 5 5\nstretch c2 1000 2500 2.5 1\n");     // a domain of 1.5 Mb
  writeFile(l.dir.file("p"), FixedModel);
  for (const std::string c : {"c1", "c2"}) ASSERT_EQ(l.run({"--posterior", "--regions", c + ".regions"}, "p", c).status, 0);
  const std::map<std::string, std::map<long, Bin>> bins = {{"c1", binsOf(l.read("c1.result"))},
                                                           {"c2", binsOf(l.read("c2.result"))}};
  const std::map<std::string, std::vector<RegionLine>> regions = {{"c1", regionsOf(l.read("c1.regions"))},
                                                                  {"c2", regionsOf(l.read("c2.regions"))}};
  const auto foregroundIn = [&](const std::string& c, long from, long to) {
    long n = 0;
    for (long i = from; i < to; ++i)
      if (bins.at(c).count(i) && bins.at(c).at(i).state == 1) ++n;
    return n;
  };
  const auto regionsIn = [&](const std::string& c, long from, long to) {
    long n = 0;
    for (const RegionLine& r : regions.at(c)) n += r.last >= from && r.first < to ? 1 : 0;
    return n;
  };
  struct Case {
    std::string what, chromosome;
    long from, to;
    std::function<void(const std::string&, long, long)> check;
  };
  const std::vector<Case> cases = {
      {"a spike shared with the control is no domain", "c1", 990, 1015,
       [&](const std::string& c, long from, long to) { EXPECT_EQ(foregroundIn(c, from, to), 0); }},
      {"a domain over the control is one region", "c1", 2000, 2040,
       [&](const std::string& c, long from, long to) {
         EXPECT_GE(foregroundIn(c, from, to), 36);
         EXPECT_EQ(regionsIn(c, from - 20, to + 20), 1);
       }},
      {"a stretch without a read in either sample carries the prior", "c1", 3150, 3250,
       [&](const std::string& c, long from, long to) {
         for (long i = from; i < to; ++i) {
           ASSERT_TRUE(bins.at(c).count(i)) << i;
           EXPECT_NEAR(bins.at(c).at(i).probability, FixedPrior, 0.1 * FixedPrior) << i;
         }
       }},
      {"treatment at the control's raised level is no domain", "c1", 5000, 5040,
       [&](const std::string& c, long from, long to) { EXPECT_EQ(foregroundIn(c, from, to), 0); }},
      {"a domain of 1.5 Mb is one region", "c2", 1000, 2500,
       [&](const std::string& c, long from, long to) {
         EXPECT_GE(foregroundIn(c, from, to), 1450);
         EXPECT_EQ(regionsIn(c, from, to), 1);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.check(k.chromosome, k.from, k.to);
  }
  // Elsewhere no region holds foreground with a probability of 0.9.
  for (const RegionLine& r : regions.at("c1"))
    if (r.first < 1990 || r.first > 2040) {
      EXPECT_LT(r.probability, 0.9) << r.first;
    }
}

// Inputs on which a fit could collapse: a sensible fit, or one line that
// says what is missing, status 1 and the earlier file kept.
TEST(NoiseDomainFit, FitsThatCannotCollapse) {
  struct Case {
    std::string what, layout;
    std::string refusal;  // empty: fitted
    std::vector<std::pair<long, long>> domains;  // of c1, each called
  };
  const std::vector<Case> cases = {
      {"10,000 reads alone", "seed 2\nchrom c1 100000 0.1 0\nstretch c1 20000 20100 20 1\nstretch c1 60000 60050 30 1\n", "",
       {{20000, 20100}, {60000, 60050}}},
      {"a track of 520 kb alone", "seed 3\nchrom c1 520 20 0\nstretch c1 100 103 6 1\nstretch c1 300 320 4 1\n", "",
       {{100, 103}, {300, 320}}},
      {"a control's pile-up at the chromosome's start",
       "seed 3\nchrom c1 20000 5 5\nstretch c1 2 3 1 20000\nstretch c1 3000 3030 4 1\nstretch c1 9000 9050 3 1\n", "",
       {{3000, 3030}, {9000, 9050}}},
      {"noise alone", "seed 3\nchrom c1 20000 5 5\nchrom c2 20000 5 5\n",
       "/bins: no foreground found: no domain state adds more to the log-likelihood than its values cost (BIC); "
       "no parameter file written",
       {}},
      {"10,000 reads with a control as sparse", "seed 2\nchrom c1 100000 0.1 0.05\nstretch c1 20000 20100 20 1\n",
       "/bins: its control holds 0.5025 reads a window of 10000 positions on average, too few to give a background "
       "level; fit without the control (no parameter file written)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Layout l(c.layout);
    writeFile(l.dir.file("n.params"), "earlier\n");
    const Outcome fitted = l.fit("n.params");
    if (!c.refusal.empty()) {
      EXPECT_EQ(fitted.status, 1);
      const std::string last = linesOf(fitted.err).back();
      EXPECT_EQ(last.substr(std::max<size_t>(last.size(), c.refusal.size()) - c.refusal.size()), c.refusal) << fitted.err;
      EXPECT_EQ(last.rfind("tesselfit: ", 0), 0u) << last;
      EXPECT_EQ(l.read("n.params"), "earlier\n");
      continue;
    }
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const Outcome described = runIn(l.dir, TESSELFIT_PROGRAM, {"describe", "noise", "n.params"});
    const std::map<std::string, std::string> d = valuesOf(described.out);
    EXPECT_LT(std::stod(d.at("foreground share")), 0.1) << described.out;
    ASSERT_EQ(l.run({"--posterior", "--regions", "c1.regions"}, "n.params", "c1").status, 0);
    const std::vector<RegionLine> regions = regionsOf(l.read("c1.regions"));
    long called = 0;
    for (const RegionLine& r : regions) called += r.last - r.first + 1;
    for (const auto& [from, to] : c.domains) {
      long covered = 0;
      for (const RegionLine& r : regions) covered += std::max(0L, std::min(r.last + 1, to) - std::max(r.first, from));
      EXPECT_GE(covered, (to - from) * 8 / 10) << from;
      called -= covered;
    }
    // Outside the domains hardly a bin: fewer than 1 % and a few.
    const long bins = static_cast<long>(binsOf(l.read("c1.result")).rbegin()->first + 1);
    EXPECT_LE(called, bins / 100 + 5) << l.read("c1.regions");
  }
}

}  // namespace
