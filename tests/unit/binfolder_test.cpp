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
