// The reader of region files: each line's rules (ten columns, or the nine of
// earlier versions), and the file's first refused line.
#include "refusal.hpp"
#include "regionfile.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

struct ReadRegion {
  std::string chromosome;
  int64_t start;
  int64_t end;
  double probability;
  double complement;
  double meanValue = 4;  // the ninth column of line()
  bool operator==(const ReadRegion&) const = default;
};

void PrintTo(const ReadRegion& r, std::ostream* out) {
  *out << r.chromosome << ":" << r.start << "-" << r.end << " P " << r.probability << " 1-P " << r.complement
       << " mean " << r.meanValue;
}

ReadRegion regionOf(const RegionProbability& r) {
  return {r.chromosome, r.start, r.end, r.probability, r.complement, r.meanValue};
}

// A line of the region file with these columns changed (column 0 is the chromosome).
std::string line(std::vector<std::pair<size_t, std::string>> changed, size_t columns = 10) {
  std::vector<std::string> fields = {"chr1", "100", "300", "fg1", "3", ".", "0.5", "0.75", "4", "0.5"};
  fields.resize(columns);
  for (const auto& [column, text] : changed) fields[column] = text;
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
  return text;
}

}  // namespace

TEST(RegionLine, ReadsTheRegionAndItsP) {
  struct Case {
    std::string line;
    int64_t previousEnd;
    std::string problem;  // empty: read as the region
    ReadRegion region;
  };
  const Case cases[] = {
      {line({}), -1, "", {"chr1", 100, 300, 0.5, 0.5}},
      {line({{0, "scaffold_9"}, {1, "0"}, {2, "1"}}), -1, "", {"scaffold_9", 0, 1, 0.5, 0.5}},
      // 1 - P from the tenth column, apart from P where P rounds to 1.
      {line({{4, "119"}, {6, "0.999999"}, {9, "1.2345678901234567e-12"}}), -1, "",
       {"chr1", 100, 300, 0.999999, 1.2345678901234567e-12}},
      {line({{4, "1000"}, {6, "1"}, {9, "0"}}), -1, "", {"chr1", 100, 300, 1.0, 0.0}},
      {line({{4, "0"}, {6, "0"}, {9, "1"}}), -1, "", {"chr1", 100, 300, 0.0, 1.0}},
      {line({{4, "1000"}, {6, "1"}, {9, "5e-324"}}), -1, "", {"chr1", 100, 300, 1.0, 5e-324}},
      // A P below the smallest double, written from its logarithm, is 0.
      {line({{4, "0"}, {6, "1.5e-400"}, {9, "1"}}), -1, "", {"chr1", 100, 300, 0.0, 1.0}},
      // P and 1 - P agree to P's six digits: 0.999999 stands for all from 0.9999995 on.
      {line({{4, "3"}, {6, "0.500001"}, {9, "0.499999"}}), -1, "", {"chr1", 100, 300, 0.500001, 0.499999}},
      {line({{4, "70"}, {6, "0.999999"}, {9, "1e-07"}}), -1, "", {"chr1", 100, 300, 0.999999, 1e-07}},
      {line({{6, "0.5"}, {9, "0.9"}}), -1, "P and 1 - P do not sum to 1", {}},
      {line({{4, "90"}, {6, "0.99999"}, {9, "1e-09"}}), -1, "P and 1 - P do not sum to 1", {}},
      {line({{4, "0"}, {6, "1e-05"}, {9, "1"}}), -1, "P and 1 - P do not sum to 1", {}},
      // The score is the one of 1 - P where the file gives it, at most 1000 where not.
      {line({{4, "4"}}), -1, "the score is not min(1000, round(10 x -log10(1 - P)))", {}},
      {line({{4, "999"}, {6, "1"}, {9, "0"}}), -1, "the score is not min(1000, round(10 x -log10(1 - P)))", {}},
      {line({{4, "1000"}, {6, "0.25"}}, 9), -1, "", {"chr1", 100, 300, 0.25, 0.75}},
      {line({{4, "1001"}}, 9), -1, "the score is not a whole number from 0 to 1000", {}},
      {line({{4, "3.0"}}), -1, "the score is not a whole number from 0 to 1000", {}},
      {line({{4, "-1"}}), -1, "the score is not a whole number from 0 to 1000", {}},
      // The name, the strand, the mean probability and the mean value.
      {line({{3, "fg12"}}), -1, "", {"chr1", 100, 300, 0.5, 0.5}},
      {line({{3, "fg0"}}), -1, "the name is not fg and a whole number from 1", {}},
      {line({{3, "fg"}}), -1, "the name is not fg and a whole number from 1", {}},
      {line({{3, "peak1"}}), -1, "the name is not fg and a whole number from 1", {}},
      {line({{5, "+"}}), -1, "the strand is not .", {}},
      {line({{7, "1.5"}}), -1, "the mean probability is not from 0 to 1", {}},
      {line({{7, "x"}}), -1, "the mean probability is not from 0 to 1", {}},
      {line({{8, "-3.5"}}), -1, "", {"chr1", 100, 300, 0.5, 0.5, -3.5}},
      {line({{8, "2.14748e+09"}}), -1, "", {"chr1", 100, 300, 0.5, 0.5, 2.14748e+09}},
      {line({{8, "four"}}), -1, "the mean value is not a number", {}},
      {line({{8, ""}}), -1, "the mean value is not a number", {}},
      // Nine columns: 1 - P of the six-digit P.
      {line({{6, "0.25"}}, 9), -1, "", {"chr1", 100, 300, 0.25, 0.75}},
      {line({{6, "1.5e-400"}}, 9), -1, "", {"chr1", 100, 300, 0.0, 1.0}},
      {line({{6, "1" + std::string(400, '0') + "e-1"}}, 9), -1, "P is not a number", {}},
      // A region may begin where the region before ends, not before.
      {line({}), 100, "", {"chr1", 100, 300, 0.5, 0.5}},
      {line({}), 101, "the region does not follow the region before", {}},
      // Columns.
      {"", -1, "not ten (or nine) tab-separated fields", {}},
      {line({}, 8), -1, "not ten (or nine) tab-separated fields", {}},
      {line({}) + "\tx", -1, "not ten (or nine) tab-separated fields", {}},
      {"chr1 100 300 fg1 3 . 0.5 0.75 4 0.5", -1, "not ten (or nine) tab-separated fields", {}},
      // Start and end: whole numbers, start from 0, end after start.
      {line({{1, "1e2"}}), -1, "start or end is not an integer", {}},
      {line({{2, "300.0"}}), -1, "start or end is not an integer", {}},
      {line({{1, "+100"}}), -1, "start or end is not an integer", {}},
      {line({{1, ""}}), -1, "start or end is not an integer", {}},
      {line({{2, "99999999999999999999"}}), -1, "start or end is not an integer", {}},
      {line({{1, "-1"}}), -1, "the region is empty or negative", {}},
      {line({{2, "100"}}), -1, "the region is empty or negative", {}},
      {line({{2, "50"}}), -1, "the region is empty or negative", {}},
      // P: a decimal from 0 to 1.
      {line({{6, ""}}), -1, "P is not a number", {}},
      {line({{6, "-0"}}), -1, "P is not a number", {}},
      {line({{6, "-1.5e-400"}}), -1, "P is not a number", {}},
      {line({{6, "nan"}}), -1, "P is not a number", {}},
      {line({{6, "1e400"}}), -1, "P is not a number", {}},
      {line({{6, "1.000001"}}), -1, "P is not from 0 to 1", {}},
      // The mean value of the region's bins: a decimal, negative for differences.
      {line({{8, "-2.5"}}), -1, "", {"chr1", 100, 300, 0.5, 0.5, -2.5}},
      {line({{8, "2.14748e+09"}}, 9), -1, "", {"chr1", 100, 300, 0.5, 0.5, 2.14748e+09}},
      {line({{8, ""}}), -1, "the mean value is not a number", {}},
      {line({{8, "nan"}}), -1, "the mean value is not a number", {}},
      // 1 - P: a decimal from 0 to 1, no tiny one read as 0.
      {line({{9, ""}}), -1, "1 - P is not from 0 to 1", {}},
      {line({{9, "-0.5"}}), -1, "1 - P is not from 0 to 1", {}},
      {line({{9, "1.5"}}), -1, "1 - P is not from 0 to 1", {}},
      {line({{9, "1e-400"}}), -1, "1 - P is not from 0 to 1", {}},
      {line({{9, "0.5\r"}}), -1, "1 - P is not from 0 to 1", {}},
  };
  for (const Case& c : cases) {
    RegionProbability region;
    const char* problem = parseRegionLine(c.line, c.previousEnd, &region);
    EXPECT_EQ(problem == nullptr ? "" : problem, c.problem) << "line " << PrintToString(c.line) << " after end " << c.previousEnd;
    if (problem == nullptr) {
      EXPECT_EQ(regionOf(region), c.region) << "line " << PrintToString(c.line);
    }
  }
}

TEST(RegionFile, ReadsEveryRegionOrRefusesItsFirstBadLine) {
  struct Case {
    std::string content;
    std::vector<int64_t> starts;
    std::string refusal;  // after the file's name
    std::string chromosome = "";  // of the track, where one is given
  };
  const std::string second = line({{1, "400"}, {2, "500"}, {3, "fg2"}});
  const std::string overlapping = line({{1, "250"}, {2, "500"}, {3, "fg2"}});
  const Case cases[] = {
      {"", {}, ""},
      {line({}) + "\n" + second + "\n", {100, 400}, ""},
      {line({}) + "\n" + second, {100, 400}, ""},
      {line({}) + "\n" + overlapping + "\n", {}, ":2: the region does not follow the region before"},
      {line({}) + "\n\n" + second + "\n", {}, ":2: not ten (or nine) tab-separated fields"},
      {line({}) + "\n" + second + "\n" + line({{1, "600"}, {2, "700"}, {6, "2"}}) + "\n", {}, ":3: P is not from 0 to 1"},
      // Every line of the track's chromosome, where the track names one.
      {line({}) + "\n" + second + "\n", {100, 400}, "", "chr1"},
      {line({}) + "\n" + line({{0, "chr2"}, {1, "400"}, {2, "500"}}) + "\n", {}, ":2: chromosome chr2 is not the track's chromosome chr1",
       "chr1"},
      {line({}) + "\n", {}, ":1: chromosome chr1 is not the track's chromosome chr1.1", "chr1.1"},
  };
  TempDir dir;
  const std::string name = dir.file("chr1.regions");
  for (const Case& c : cases) {
    writeFile(name, c.content);
    try {
      std::vector<int64_t> starts;
      for (const RegionProbability& region :
           readRegionProbabilities(name, c.chromosome.empty() ? nullptr : &c.chromosome))
        starts.push_back(region.start);
      EXPECT_EQ(starts, c.starts) << "file " << PrintToString(c.content);
      EXPECT_EQ(c.refusal, "") << "file " << PrintToString(c.content) << " read";
    } catch (const Refusal& refused) {
      EXPECT_EQ(refused.what(), name + c.refusal + "\n") << "file " << PrintToString(c.content);
    }
  }
}
