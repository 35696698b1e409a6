// Observation lines, line splitting and the observation reader.
#include "lines.hpp"
#include "countmodel.hpp"
#include "observations.hpp"
#include "refusal.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace tessel;

namespace {

// Runs single lines, whole files and a folder through the line parser, the line splitter and the
// reader, and compares the outcome with hand-written results or with std::getline. A line that
// does not parse is skipped and not counted, whereas a parsed record outside the chromosome or
// against the value rule makes accepted() throw. The count is available before that call, which
// the tests make on a moved Observations to obtain the bin values. A path that cannot be read
// already fails in readData.
struct Record {
  int32_t index;
  double value;
  bool operator==(const Record&) const = default;
};

// Turns the parser's bool and output arguments into one comparable value. On failure, whatever was
// written to the record is dropped.
std::optional<Record> parse(const std::string& line) {
  Record r{};
  if (!parseObservationLine(line, &r.index, &r.value)) return std::nullopt;
  return r;
}

}  // namespace

TEST(ObservationLine, ReadsAnIndexAndThenAValue) {
  struct Case {
    std::string line;
    std::optional<Record> expected;
  };
  // The index ends at the first character that cannot belong to an integer, and the value starts
  // right there: "12.5 3" gives 12 and 0.5, and "12-5" gives 12 and -5. In "17,4" the comma cannot
  // start a number, so there is no record. A value too small for a double becomes 0, but one too
  // large rejects the line.
  const Case cases[] = {
      {"1234 7", Record{1234, 7.0}},
      {"1234\t7.5 0.3 x", Record{1234, 7.5}},
      {"12.5 3", Record{12, 0.5}},
      {"12-5", Record{12, -5.0}},
      {"1234 7.9", Record{1234, 7.9}},
      {"-3 2", Record{-3, 2.0}},
      {"  \v\f\r10 3\r", Record{10, 3.0}},
      {"2147483647 1", Record{2147483647, 1.0}},
      {"-2147483648 1", Record{-2147483647 - 1, 1.0}},
      {"5 1e-400", Record{5, 0.0}},
      {"5 1e300", Record{5, 1e300}},
      {"5 +4", Record{5, 4.0}},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"\r", std::nullopt},
      {"bin count", std::nullopt},
      {"17", std::nullopt},
      {"17,4", std::nullopt},
      {"2147483648 1", std::nullopt},
      {"-2147483649 1", std::nullopt},
      {"5 1e999", std::nullopt},
      {"5 nan", std::nullopt},
      {"5 inf", std::nullopt},
      {"5 1e", std::nullopt},
      {"5 -", std::nullopt},
      {"#5 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.line), c.expected) << "line '" << c.line << "'";
}

// The lines of forEachLine are the lines std::getline yields, whatever the
// chunk boundaries.
TEST(ForEachLine, YieldsTheLinesOfGetlineAcrossChunkBoundaries) {
  std::mt19937 random(7);
  // The doubled newline makes empty lines and runs of them frequent. A carriage return is an
  // ordinary character to std::getline and must stay in the line.
  const std::string alphabet = "ab \n\n\r1";
  TempDir dir;
  for (int trial = 0; trial < 200; ++trial) {
    std::string content;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) content += alphabet[random() % alphabet.size()];
    writeFile(dir.file("f"), content);

    std::vector<std::string> expected;
    std::istringstream in(content);
    // A last line without a newline still counts, but a final newline starts no extra empty line.
    for (std::string line; std::getline(in, line);) expected.push_back(line);

    // A chunk of 1 forces lines to be joined across reads, while 64 exceeds the longest content,
    // 59 bytes, so the file fits into one chunk.
    for (size_t chunk : {1, 2, 3, 5, 64}) {
      int fd = openForReading(dir.file("f"));
      ASSERT_GE(fd, 0);
      std::vector<std::string> lines;
      LinesEnd end = forEachLine(fd, [&](std::string_view line) {
        // Copies the text, so the comparison does not depend on how long the view stays valid.
        lines.emplace_back(line);
        return true;
      }, chunk);
      ::close(fd);
      EXPECT_EQ(end, LinesEnd::AtEnd);
      EXPECT_EQ(lines, expected) << "content '" << content << "', chunk " << chunk;
    }
  }
}

TEST(ForEachLine, ReportsAReadErrorAsOne) {
  TempDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY);  // a folder opens but cannot be read
  ASSERT_GE(fd, 0);
  EXPECT_EQ(forEachLine(fd, [](std::string_view) { return true; }), LinesEnd::ReadError);
  ::close(fd);
}

TEST(ReadData, AppliesEveryRecordInFileOrderAndCountsThem) {
  struct Case {
    std::string content;
    int32_t count;
    std::vector<int32_t> binValues;  // of a chromosome of 8 bins
  };
  // Records are counted, not bins: two records for bin 5 count as 2. In the last case -0.5
  // truncates to 0 and still counts, which makes 5 records.
  const Case cases[] = {
      {"", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 3\n\n2 5\n\n", 2, {0, 3, 5, 0, 0, 0, 0, 0}},
      {"1 3\n2 5", 2, {0, 3, 5, 0, 0, 0, 0, 0}},
      {"bin\tcount\n1 3\r\n\r\n2 5\r\n", 2, {0, 3, 5, 0, 0, 0, 0, 0}},
      // A later record for a bin wins; values truncate toward zero.
      {"5 1\n5 4\n", 2, {0, 0, 0, 0, 0, 4, 0, 0}},
      {"7 2 extra fields\n0 9.5\n3 7.9\n4 -0.5\n6 -2.5\n", 5, {9, 0, 0, 7, 0, 0, -2, 2}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("obs"), c.content);
    Observations read = readData(dir.file("obs"), 8);
    // Read before accepted(), which is called on the moved object.
    EXPECT_EQ(read.count, c.count) << "file '" << c.content << "'";
    const BinValueArray binValues = std::move(read).accepted();
    EXPECT_EQ(std::vector<int32_t>(binValues.data(), binValues.data() + 8), c.binValues)
        << "file '" << c.content << "'";
  }
}

TEST(ReadData, NamesTheFirstRefusedRecordWithTheCountOfAllRecords) {
  struct Case {
    std::string content;
    ValueRule rule;
    std::string refusal;
  };
  // With 8 bins, index 8 is the first one too large. The 3 in "8 **3" includes the record after
  // the refused one, so reading cannot stop at the first refusal. Under CountRule -0.5 truncates
  // to 0 and passes, so the message names bin 3 instead.
  const Case cases[] = {
      {"1 3\n8 5\n2 1\n", {}, "8 **3"},
      {"1 3\n-1 5\n9 1\n", {}, "-1 **3"},
      {"1 1e300\n9 1\n", {}, "Value out of range at bin 1"},
      {"2 -4\n9 1\n", CountRule, "Negative count -4 at bin 2"},
      {"2 -0.5\n3 -1\n", CountRule, "Negative count -1 at bin 3"},
      {"2 -4\n", {}, ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("obs"), c.content);
    Observations read = readData(dir.file("obs"), 8, c.rule);
    // An empty refusal marks a file that must be accepted; the same -4 is refused only under
    // CountRule.
    if (c.refusal.empty()) {
      EXPECT_NO_THROW(std::move(read).accepted()) << c.content;
      continue;
    }
    try {
      std::move(read).accepted();
      // Reached only if nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted '" << c.content << "'";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.what(), c.refusal + "\n");
      EXPECT_EQ(refusal.status(), 1);
    }
  }
}

TEST(ReadData, RefusesAFileItCannotRead) {
  TempDir dir;
  try {
    // The refusal must come from readData itself, without a call to accepted().
    readData(dir.path().string(), 8);
    ADD_FAILURE() << "a folder was read";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.what(), "Error opening input file" + dir.path().string() + "\n");
  }
}
