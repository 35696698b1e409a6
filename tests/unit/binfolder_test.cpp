// The file names of a folder of tesselbin: what tesselbin writes is what the
// readers find, and the chromosome comes back from its observation file's name.
#include "binfolder.hpp"

#include <gtest/gtest.h>

using namespace tessel;

TEST(BinFolderNames, EachChromosomeComesBackFromItsObservationFile) {
  // Names that hold the suffix themselves, or look like a folder's file.
  for (const char* name : {"chr1", "chrUn_KI270302v1", "x.txt", ".txt", "txt", "a.control", "chr1.txt.txt"}) {
    const Chromosome chromosome{name, 1000, 5};
    const BinFolder folder{"bins", 200, ChromosomeList({{name, 1000}}, "bins/chrom.sizes")};
    EXPECT_EQ(folder.observationFile(chromosome), "bins/" + std::string(name) + ".txt");
    EXPECT_EQ(controlCountsFile(folder, chromosome), "bins/" + std::string(name) + ".control.txt");
    EXPECT_EQ(chromosomeNameOf(folder.observationFile(chromosome)), name);
  }
}

TEST(BinFolderNames, TheChromosomeOfAGivenObservationFile) {
  const struct {
    const char* file;
    const char* chromosome;
  } cases[] = {
      {"chr1.txt", "chr1"},         {"a/b/chr2.txt", "chr2"}, {"counts", "counts"},  {"x.TXT", "x.TXT"},
      {".txt", ".txt"},             {"dir/.txt", ".txt"},     {"a.txt.txt", "a.txt"}, {"dir.txt/chr3", "chr3"},
  };
  for (const auto& c : cases) EXPECT_EQ(chromosomeNameOf(c.file), c.chromosome) << c.file;
}

// With the control's counts beside the treatment's, chromosome X's control
// file is X.control's counts: the first pair of chosen chromosomes that meet so.
TEST(BinFolderNames, TwoChromosomesThatWantOneFile) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  const struct {
    std::vector<std::string> names;
    std::optional<std::vector<std::string>> chosen;
    Pair both;
  } cases[] = {
      {{"chrA", "chrA.control"}, std::nullopt, Pair{{"chrA", "chrA.control"}}},
      {{"chrA.control", "chrB", "chrA"}, std::nullopt, Pair{{"chrA", "chrA.control"}}},
      {{"a.control", "a.control.control"}, std::nullopt, Pair{{"a.control", "a.control.control"}}},
      {{"chrA.control", "chrB"}, std::nullopt, std::nullopt},
      {{"chrA", "chrAcontrol", "chrA.controls", ".control"}, std::nullopt, std::nullopt},
      {{"chrA", "chrA.control"}, std::vector<std::string>{"chrA"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, int64_t>> lengths;
    for (const std::string& name : c.names) lengths.emplace_back(name, 1000);
    ChromosomeList chromosomes(lengths, "genome.sizes");
    chromosomes.choose(c.chosen, 100);
    EXPECT_EQ(chromosomesOfOneFile(chromosomes), c.both) << testing::PrintToString(c.names);
  }
}
