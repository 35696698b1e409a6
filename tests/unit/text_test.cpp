// The field splitter of every reader: runs of blanks and tabs, or each single tab.
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

// Runs the splitter until next returns false, which ends the loop without adding a field. Each
// view is copied into a string, so the result does not depend on the line staying alive.
std::vector<std::string> fieldsOf(const std::string& line, Fields::Separator separator) {
  std::vector<std::string> fields;
  Fields split(line, separator);
  for (std::string_view field; split.next(field);) fields.emplace_back(field);
  return fields;
}

struct SplitCase {
  std::string line;
  std::vector<std::string> blanks;  // Separator::Blanks
  std::vector<std::string> tabs;    // Separator::Tabs
};

// By tabs, a line has one field more than it has tabs, so an empty line gives one empty field and
// two tabs give three. By blanks, a run counts as one separator and those at either end add
// nothing, so no field is empty and a line may have none.
const SplitCase SplitCases[] = {
    {"", {}, {""}},
    {"a", {"a"}, {"a"}},
    {"a\tb", {"a", "b"}, {"a", "b"}},
    {"a b", {"a", "b"}, {"a b"}},
    {"  a \t b  ", {"a", "b"}, {"  a ", " b  "}},
    {"a\t\tb", {"a", "b"}, {"a", "", "b"}},
    {"\t", {}, {"", ""}},
    {"\ta", {"a"}, {"", "a"}},
    {"a\t", {"a"}, {"a", ""}},
    {"\t\t", {}, {"", "", ""}},
    {" ", {}, {" "}},
    // Only blanks and tabs separate: a carriage return, a vertical tab or a
    // form feed stays in its field.
    {"a\rb\vc\fd", {"a\rb\vc\fd"}, {"a\rb\vc\fd"}},
    {"a\r", {"a\r"}, {"a\r"}},
    {"a\nb", {"a\nb"}, {"a\nb"}},
};

}  // namespace

TEST(Fields, SplitsAtRunsOfBlanksOrAtEachTab) {
  for (const SplitCase& c : SplitCases) {
    EXPECT_EQ(fieldsOf(c.line, Fields::Separator::Blanks), c.blanks) << "blanks of " << PrintToString(c.line);
    EXPECT_EQ(fieldsOf(c.line, Fields::Separator::Tabs), c.tabs) << "tabs of " << PrintToString(c.line);
  }
}

// The count has to match the whole line: asking for two fields of a line with three fails just as
// asking for four does.
TEST(Fields, ExactlyTakesThatManyAndNoMore) {
  struct Case {
    std::string line;
    Fields::Separator separator;
    size_t count;
    bool exact;
  };
  const Case cases[] = {
      {"a\tb\tc", Fields::Separator::Tabs, 3, true},   {"a\tb\tc", Fields::Separator::Tabs, 2, false},
      {"a\tb\tc", Fields::Separator::Tabs, 4, false},  {"a\tb\t", Fields::Separator::Tabs, 3, true},
      {"a\tb\t", Fields::Separator::Tabs, 2, false},   {"", Fields::Separator::Tabs, 1, true},
      {"", Fields::Separator::Tabs, 0, false},         {"a b  c ", Fields::Separator::Blanks, 3, true},
      {"a b  c ", Fields::Separator::Blanks, 2, false}, {"", Fields::Separator::Blanks, 0, true},
      {" \t ", Fields::Separator::Blanks, 0, true},     {"a", Fields::Separator::Blanks, 2, false},
  };
  for (const Case& c : cases) {
    // Four slots cover the largest count in the table; a larger one needs a larger array here.
    std::string_view fields[4];
    // Each case builds a new splitter, because taking fields moves it along the line.
    EXPECT_EQ(Fields(c.line, c.separator).exactly(fields, c.count), c.exact)
        << PrintToString(c.line) << (c.separator == Fields::Separator::Tabs ? " by tabs" : " by blanks") << ", "
        << c.count << " fields";
  }
  std::string_view three[3];
  // An assertion that ends the test on failure, since the slots are worth reading only after a
  // match. The splitter is gone by then, so the views must not depend on it.
  ASSERT_TRUE(Fields("x\t\tz", Fields::Separator::Tabs).exactly(three, 3));
  EXPECT_EQ(three[0], "x");
  EXPECT_EQ(three[1], "");
  EXPECT_EQ(three[2], "z");
}
