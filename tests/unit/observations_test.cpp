// Observation lines, line splitting and the observation reader.
#include "lines.hpp"
#include "observations.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

struct Record {
  int32_t index;
  double value;
  bool operator==(const Record&) const = default;
};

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
  const std::string alphabet = "ab \n\n\r1";
  TempDir dir;
  for (int trial = 0; trial < 200; ++trial) {
    std::string content;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) content += alphabet[random() % alphabet.size()];
    writeFile(dir.file("f"), content);

    std::vector<std::string> expected;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) expected.push_back(line);

    for (size_t chunk : {1, 2, 3, 5, 64}) {
      int fd = openForReading(dir.file("f"));
      ASSERT_GE(fd, 0);
      std::vector<std::string> lines;
      LinesEnd end = forEachLine(fd, [&](std::string_view line) {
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

TEST(ReadData, KeepsEveryRecordInFileOrderAndPrintsTheCount) {
  struct Case {
    std::string content;
    std::vector<Record> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"10 3\n\n12 5\n\n", {{10, 3.0}, {12, 5.0}}},
      {"10 3\n12 5", {{10, 3.0}, {12, 5.0}}},
      {"bin\tcount\n10 3\r\n\r\n12 5\r\n", {{10, 3.0}, {12, 5.0}}},
      {"5 1\n5 4\n", {{5, 1.0}, {5, 4.0}}},
      {"7 2 extra fields\n300 -1\n-3 2\n", {{7, 2.0}, {300, -1.0}, {-3, 2.0}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("obs"), c.content);
    ObservationList list;
    testing::internal::CaptureStdout();
    readData(dir.file("obs"), list.binIndices, list.values, &list.count);
    const std::string printed = testing::internal::GetCapturedStdout();

    std::vector<Record> records;
    for (size_t i = 0; i < list.binIndices.size(); ++i) records.push_back({list.binIndices[i], list.values[i]});
    EXPECT_EQ(records, c.expected) << "file '" << c.content << "'";
    EXPECT_EQ(list.count, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(list.values.size(), c.expected.size());
    EXPECT_EQ(printed, "There are " + std::to_string(c.expected.size()) + " nonzero counts.\n");
  }
}
