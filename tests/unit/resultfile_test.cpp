// The reader of result files: each line's rules, and the file's first refused line.
#include "refusal.hpp"
#include "resultfile.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

// Equality is the defaulted one, so the two doubles have to match exactly: a parsed probability
// passes only if it is the same double as the literal in the table. The text is compared as well,
// which tells 1e-3 from 0.001 although both give the same number.
struct Record {
  int64_t bin;
  int state;
  double probability;
  std::string probabilityText;
  int32_t value;
  bool operator==(const Record&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Record. The stream prints six significant digits by default, so two different
// doubles can look alike in a failure message.
void PrintTo(const Record& r, std::ostream* out) {
  *out << r.bin << " " << r.state << " " << r.probability << " (" << r.probabilityText << ") " << r.value;
}

Record recordOf(const ResultRecord& r) { return {r.bin, r.state, r.probability, r.probabilityText, r.value}; }

}  // namespace

TEST(ResultLine, ReadsBinStateProbabilityAndValue) {
  struct Case {
    std::string line;
    // The bin of the line before, or -1 where there is none, so that bin 0 still counts as
    // following it.
    int64_t previousBin;
    std::string problem;  // empty: read as the record
    Record record;
  };
  // Where a line breaks two rules, the expected text fixes which check comes first: bin -1 after
  // -1 is reported as negative, not as out of order. Integers fail in two ways:
  // 99999999999999999999 does not fit 64 bits and is no integer, while 2147483648 is read and then
  // found out of range. Likewise 5e-324, the smallest double above 0, is accepted, but 1e-400 is
  // below what a double can hold and is not a number.
  const Case cases[] = {
      {"0\t1\t0.5\t3", -1, "", {0, 1, 0.5, "0.5", 3}},
      {"17\t0\t1\t-4", 16, "", {17, 0, 1.0, "1", -4}},
      {"5\t1\t0.0100001\t0", 2, "", {5, 1, 0.0100001, "0.0100001", 0}},
      {"2147483647\t1\t5e-324\t2147483647", 0, "", {2147483647, 1, 5e-324, "5e-324", 2147483647}},
      {"0\t1\t1e-3\t-2147483648", -1, "", {0, 1, 0.001, "1e-3", -2147483647 - 1}},
      {"007\t1\t.5\t3", 6, "", {7, 1, 0.5, ".5", 3}},
      // Fields: four, each tab its own.
      {"", -1, "not four tab-separated fields", {}},
      {"0\t1\t0.5", -1, "not four tab-separated fields", {}},
      {"0\t1\t0.5\t3\t", -1, "not four tab-separated fields", {}},
      {"0 1 0.5 3", -1, "not four tab-separated fields", {}},
      {"0\t\t1\t0.5\t3", -1, "not four tab-separated fields", {}},
      // The bin: a whole number from 0, past the bin before, in 32 bits.
      {"\t1\t0.5\t3", -1, "the bin is not an integer", {}},
      {"+1\t1\t0.5\t3", -1, "the bin is not an integer", {}},
      {"1.0\t1\t0.5\t3", -1, "the bin is not an integer", {}},
      {" 1\t1\t0.5\t3", -1, "the bin is not an integer", {}},
      {"99999999999999999999\t1\t0.5\t3", -1, "the bin is not an integer", {}},
      {"-1\t1\t0.5\t3", -1, "the bin is negative", {}},
      {"2147483648\t1\t0.5\t3", -1, "the bin is out of range", {}},
      {"4\t1\t0.5\t3", 4, "the bin does not follow the bin before", {}},
      {"3\t1\t0.5\t3", 4, "the bin does not follow the bin before", {}},
      // The state: 0 or 1, as written.
      {"0\t2\t0.5\t3", -1, "the state is not 0 or 1", {}},
      {"0\t01\t0.5\t3", -1, "the state is not 0 or 1", {}},
      {"0\t-0\t0.5\t3", -1, "the state is not 0 or 1", {}},
      {"0\t\t0.5\t3", -1, "the state is not 0 or 1", {}},
      // The probability: a decimal above 0 and at most 1.
      {"0\t1\t\t3", -1, "the probability is not a number", {}},
      {"0\t1\tnan\t3", -1, "the probability is not a number", {}},
      {"0\t1\t+0.5\t3", -1, "the probability is not a number", {}},
      {"0\t1\t0,5\t3", -1, "the probability is not a number", {}},
      {"0\t1\t1e-400\t3", -1, "the probability is not a number", {}},
      {"0\t1\t0\t3", -1, "the probability is not above 0 and at most 1", {}},
      {"0\t1\t-0.5\t3", -1, "the probability is not above 0 and at most 1", {}},
      {"0\t1\t1.0001\t3", -1, "the probability is not above 0 and at most 1", {}},
      // The value: a whole number of 32 bits.
      {"0\t1\t0.5\t3.0", -1, "the value is not an integer", {}},
      {"0\t1\t0.5\t", -1, "the value is not an integer", {}},
      {"0\t1\t0.5\t3\r", -1, "the value is not an integer", {}},
      {"0\t1\t0.5\t2147483648", -1, "the value is out of range", {}},
      {"0\t1\t0.5\t-2147483649", -1, "the value is out of range", {}},
  };
  for (const Case& c : cases) {
    ResultRecord record;
    const char* problem = parseResultLine(c.line, c.previousBin, &record);
    // A null result means the line was accepted. It is turned into an empty string first, because
    // a std::string cannot be compared with a null pointer.
    EXPECT_EQ(problem == nullptr ? "" : problem, c.problem) << "line " << PrintToString(c.line) << " after bin " << c.previousBin;
    if (problem == nullptr) {
      EXPECT_EQ(recordOf(record), c.record) << "line " << PrintToString(c.line);
    }
  }
}

TEST(ResultFile, HandsOverTheRecordsBeforeItsFirstRefusedLine) {
  struct Case {
    std::string content;
    std::vector<int64_t> bins;  // handed over
    std::string refusal;        // after the file's name
  };
  // A last line counts with or without its newline, and a final newline adds no empty line. An
  // empty line between records is refused, as is a line of column names.
  const Case cases[] = {
      {"", {}, ""},
      {"0\t1\t0.5\t3\n4\t0\t0.02\t1\n", {0, 4}, ""},
      {"0\t1\t0.5\t3\n4\t0\t0.02\t1", {0, 4}, ""},
      {"0\t1\t0.5\t3\n4\t0\t0.02\t1\n4\t1\t0.5\t2\n9\t1\t0.5\t2\n", {0, 4}, ":3: the bin does not follow the bin before"},
      {"0\t1\t0.5\t3\n\n5\t1\t0.5\t3\n", {0}, ":2: not four tab-separated fields"},
      {"bin\tstate\tprobability\tvalue\n", {}, ":1: the bin is not an integer"},
  };
  TempDir dir;
  const std::string name = dir.file("chr1.result");
  for (const Case& c : cases) {
    writeFile(name, c.content);
    // Declared outside the try block so that the bins collected before a throw can still be
    // compared after it.
    std::vector<int64_t> bins;
    try {
      forEachResultRecord(name, [&bins](const ResultRecord& record) { bins.push_back(record.bin); });
      // Reached only when nothing was thrown, so it fails for each case that expects a refusal.
      EXPECT_EQ(c.refusal, "") << "file " << PrintToString(c.content) << " read";
    } catch (const Refusal& refused) {
      EXPECT_EQ(refused.what(), name + c.refusal + "\n") << "file " << PrintToString(c.content);
    }
    EXPECT_EQ(bins, c.bins) << "file " << PrintToString(c.content);
    // The same content goes through the reader that returns a vector: it gives as many records as
    // the callback saw, or throws and returns none of them.
    if (c.refusal.empty()) {
      EXPECT_EQ(readResultFile(name).size(), c.bins.size()) << "file " << PrintToString(c.content);
    } else {
      EXPECT_THROW(readResultFile(name), Refusal);
    }
  }
  try {
    readResultFile(dir.file("missing"));
    ADD_FAILURE() << "a missing result file read";
  } catch (const Refusal& refused) {
    // The tools give the reason.
    testing::internal::CaptureStderr();
    // Capturing has to start before this call, since the reason for the failed open is checked in
    // what goes to stderr.
    refused.reportFor("tool");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tool: " + dir.file("missing") + ": cannot be read (No such file or directory)\n");
  }
}

// What the writer writes, the reader reads back: each reported bin, with its
// probability as written.
TEST(ResultFile, ReadsBackWhatTheWriterWrote) {
  TempDir dir;
  const std::string name = dir.file("written.result");
  PathArrays path(6);
  BinValueArray values(6);
  // The values lie around the limit for being reported. Bin 1 at 0.01 is left out and bin 3 at
  // 0.0100000001 is kept, so the limit is applied to the double and not to its rounded text. Bins
  // 4 and 5 fall below it.
  const double probabilities[] = {0.5, 0.01, 1.0, 0.0100000001, 0.0, 1e-300};
  for (int32_t i = 0; i < 6; ++i) {
    path.states[i] = i % 2;
    path.probabilities[i] = probabilities[i];
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    values[i] = i == 2 ? -2147483647 - 1 : 1000 * i;
  }
  writeResults(name, path, values);
  const std::vector<ResultRecord> records = readResultFile(name);
  std::vector<Record> read;
  for (const ResultRecord& record : records) read.push_back(recordOf(record));
  // Bin 3 comes back as 0.01, not 0.0100000001: the file holds the shortened text, and the number
  // is parsed from that. Both states occur among the kept bins, so a bin's state does not decide
  // whether it is written.
  const std::vector<Record> expected = {{0, 0, 0.5, "0.5", 0}, {2, 0, 1.0, "1", -2147483647 - 1}, {3, 1, 0.01, "0.01", 3000}};
  EXPECT_EQ(read, expected);
}
