// The chromosome list: the name rule, the sizes file and the chosen chromosomes.
#include "chromosomes.hpp"
#include "refusal.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

// The expected texts are compared whole with what chromosomeNameProblem returns, so rewording a
// message there fails the table until these two constants follow.
constexpr const char* Blank = "holds white space or a control character";
constexpr const char* NoFileName = "cannot be used as a file name";

// A null pointer stands for a usable name. It becomes the empty string here, since building a
// std::string from null is undefined, and the cases below can then spell "no problem" as "".
std::string problemOf(std::string_view name) {
  const char* problem = chromosomeNameProblem(name);
  return problem == nullptr ? "" : problem;
}

}  // namespace

TEST(ChromosomeName, RefusesWhatCannotBeATrackFieldOrAFileName) {
  struct Case {
    std::string name;
    std::string problem;  // empty: a name
  };
  // Control characters are tried at the edges of their ranges: \x01 and \x1f below the space, \x7f
  // above the tilde. The null character needs the explicit length 5, or the string would end at
  // "chr", and its literal is split so that \0 and the 1 don't merge into one octal escape.
  const Case cases[] = {
      {"", "is empty"},
      {"chr 1", Blank},
      {" chr1", Blank},
      {"chr1\t", Blank},
      {"chr\n1", Blank},
      {"chr1\r", Blank},
      {"chr\v1", Blank},
      {"chr\f1", Blank},
      {std::string("chr\0" "1", 5), Blank},
      {"chr\x01", Blank},
      {"chr\x1b[2J", Blank},
      {"chr\x1f", Blank},
      {"chr\x7f", Blank},
      {".", NoFileName},
      {"..", NoFileName},
      {"/", NoFileName},
      {"sub/x", NoFileName},
      {"../x", NoFileName},
      {"../../x", NoFileName},
      {"/etc/x", NoFileName},
      {"x/", NoFileName},
      {"x/..", NoFileName},
      // White space is named before the file name rule.
      {"a b/c", Blank},
      // Names of assemblies and of the odd contig: dots, signs and UTF-8 are names.
      {"chr1", ""},
      {"chrUn_KI270302v1", ""},
      {"HLA-A*01:01:01:01", ""},
      {"chrM.1", ""},
      {"...", ""},
      {".hidden", ""},
      {"a..b", ""},
      {"x.", ""},
      {"-", ""},
      {"-chr1", ""},
      {"a=b", ""},
      {"#1", ""},
      {"~", ""},
      {"\\", ""},
      {"chr\xc3\xa9", ""},
      {"\x80\xff", ""},
  };
  // The two functions have to agree: isChromosomeName is true exactly where the problem is empty.
  for (const Case& c : cases) {
    EXPECT_EQ(problemOf(c.name), c.problem) << "name " << PrintToString(c.name);
    EXPECT_EQ(isChromosomeName(c.name), c.problem.empty()) << "name " << PrintToString(c.name);
  }
}

namespace {

using Lengths = std::vector<std::pair<std::string, int64_t>>;

Lengths lengthsOf(const ChromosomeList& list) {
  Lengths lengths;
  for (const Chromosome& chromosome : list.all()) lengths.emplace_back(chromosome.name, chromosome.length);
  return lengths;
}

}  // namespace

TEST(SizesFile, ReadsNamesAndLengthsOrRefusesTheLine) {
  struct Case {
    std::string content;
    Lengths expected;
    std::string refusal;  // after "<file>", when refused
  };
  const Case cases[] = {
      {"chrA\t1000\nchrB 20\n", {{"chrA", 1000}, {"chrB", 20}}, ""},
      {"chrA\t1000", {{"chrA", 1000}}, ""},
      {"# a comment\n\n \t\nchrA\t1000\tchrA.fa\t77\n", {{"chrA", 1000}}, ""},
      {"chrA\t1000\r\nchrB\t5\r\n", {{"chrA", 1000}, {"chrB", 5}}, ""},
      {"  chrA   1000  \n", {{"chrA", 1000}}, ""},
      {"#chrA\t10\nchrB\t5\n", {{"chrB", 5}}, ""},
      {"chrA\t4611686018427387904\n", {{"chrA", LongestChromosome}}, ""},
      // The name rule is the chosen chromosomes' (ChromosomeList::choose): a
      // sizes file lists any name.
      {"../x\t10\n", {{"../x", 10}}, ""},
      {"chrA\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA'"},
      {"chrA\t10\nchrB\t0\n", {}, ":2: expected a chromosome name and a positive length, got 'chrB\t0'"},
      {"chrA\t-5\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA\t-5'"},
      {"chrA\t+5\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA\t+5'"},
      {"chrA\t1e3\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA\t1e3'"},
      {"chrA\t5bp\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA\t5bp'"},
      {"chrA\t4611686018427387905\n", {}, ":1: expected a chromosome name and a positive length, got 'chrA\t4611686018427387905'"},
      {"chrA 10\r\n\r\nchrB\r\n", {}, ":3: expected a chromosome name and a positive length, got 'chrB'"},
      {"chrA\t10\nchrA\t20\n", {}, ": chromosome chrA is listed twice"},
      {"", {}, ": no chromosomes"},
      {"# nothing\n\n", {}, ": no chromosomes"},
  };
  TempDir dir;
  const std::string name = dir.file("genome.sizes");
  for (const Case& c : cases) {
    writeFile(name, c.content);
    // The message shows a tab as \t.
    std::string refusal = c.refusal;
    // The search resumes at the same position, which now holds the backslash; the replacement
    // contains no tab, so the loop ends.
    for (size_t tab = refusal.find('\t'); tab != std::string::npos; tab = refusal.find('\t', tab))
      refusal.replace(tab, 1, "\\t");
    // Either outcome is checked. A case that should be refused but reads fails at the
    // refusal.empty() check, and one that should read but is refused fails in the catch, where the
    // expected text is then just the path and a newline.
    try {
      const ChromosomeList list = readSizesFile(name);
      EXPECT_EQ(lengthsOf(list), c.expected) << "sizes file " << PrintToString(c.content);
      EXPECT_EQ(list.source(), name);
      EXPECT_TRUE(c.refusal.empty()) << "sizes file " << PrintToString(c.content) << " read";
    } catch (const Refusal& refused) {
      EXPECT_EQ(refused.what(), name + refusal + "\n") << "sizes file " << PrintToString(c.content);
    }
  }
}

TEST(ChromosomeList, ChoosesTheNamedOnesAndChecksOnlyThoseAgainstTheRule) {
  struct Case {
    std::string label;
    Lengths lengths;
    // Without a value, the chromosomes of positive length are taken. A name given here has to be
    // listed with a positive length, or choose refuses it.
    std::optional<std::vector<std::string>> names;
    int32_t binSize;
    std::vector<int32_t> bins;  // of every chromosome, 0 where not chosen
    std::string refusal;        // the whole line, when refused
  };
  // Bins are the length over the bin size, rounded up: 1001 by 100 gives 11, and 1 by 100 gives 1.
  // The limit is the largest int32_t: 8589934588 by 4 is 2147483647 and passes, while one position
  // more needs 2147483648 bins and is refused.
  const Case cases[] = {
      {"AllByDefault", {{"a", 1000}, {"b", 1001}, {"c", 1}}, std::nullopt, 100, {10, 11, 1}, ""},
      {"TheNamedInListOrder", {{"a", 1000}, {"b", 50}, {"c", 300}}, std::vector<std::string>{"c", "a"}, 100, {10, 0, 3}, ""},
      {"LengthZeroLeftOut", {{"a", 1000}, {"z", 0}}, std::nullopt, 100, {10, 0}, ""},
      {"ABadNameNotChosen", {{"a", 1000}, {"../x", 10}}, std::vector<std::string>{"a"}, 100, {10, 0}, ""},
      {"ABadNameOfLengthZero", {{"a", 1000}, {"sub/x", 0}}, std::nullopt, 100, {10, 0}, ""},
      {"TheLongestChromosomeInBinsOfFour", {{"a", int64_t{8589934588}}}, std::nullopt, 4, {2147483647}, ""},
      {"ABadNameChosen", {{"a", 1000}, {"../x", 10}}, std::nullopt, 100, {},
       "src: chromosome name '../x' cannot be used as a file name"},
      {"ABadNameNamed", {{"a", 1000}, {"chr 2", 10}}, std::vector<std::string>{"chr 2"}, 100, {},
       "src: chromosome name 'chr 2' holds white space or a control character"},
      {"ANameNotListed", {{"a", 1000}}, std::vector<std::string>{"a", "b"}, 100, {},
       "src: chromosome b of --chromosomes is not listed"},
      {"ANameOfLengthZero", {{"a", 1000}, {"z", 0}}, std::vector<std::string>{"z"}, 100, {},
       "src: chromosome z of --chromosomes has length 0"},
      {"MoreBinsThanARunTakes", {{"a", int64_t{8589934589}}}, std::nullopt, 4, {},
       "src: chromosome a has 2147483648 bins of 4, more than a run takes"},
      {"ListedTwice", {{"a", 1000}, {"b", 5}, {"a", 7}}, std::nullopt, 100, {}, "src: chromosome a is listed twice"},
  };
  for (const Case& c : cases) {
    // The constructor stands inside the try with choose, so a refusal from either is compared.
    try {
      ChromosomeList list(c.lengths, "src");
      list.choose(c.names, c.binSize);
      std::vector<int32_t> bins;
      // The 0 for a chromosome not chosen keeps the vector aligned with the list. A chosen one has
      // a positive length and so at least 1 bin, which keeps the two apart.
      for (size_t i = 0; i < list.all().size(); ++i)
        bins.push_back(list.chosen(static_cast<int32_t>(i)) ? list.all()[i].bins : 0);
      EXPECT_EQ(bins, c.bins) << c.label;
      EXPECT_TRUE(c.refusal.empty()) << c.label << " chosen";
    } catch (const Refusal& refused) {
      EXPECT_EQ(refused.what(), c.refusal + "\n") << c.label;
    }
  }
}
