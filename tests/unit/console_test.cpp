// How names and arguments are shown inside messages.
#include "console.hpp"

#include <gtest/gtest.h>

using namespace tessel;

TEST(Shown, ControlCharactersAsCEscapesPrintableTextAsItIs) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"counts.txt", "counts.txt"},
      {"a\\n b\"c", "a\\n b\"c"},  // printable backslashes and quotes stay
      {"two\nlines", "two\\nlines"},
      {"crlf\r\n", "crlf\\r\\n"},
      {"tab\there", "tab\\there"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"donn\xc3\xa9" "es \xe4\xb8\xad \xf0\x9f\xa7\xac", "donn\xc3\xa9" "es \xe4\xb8\xad \xf0\x9f\xa7\xac"},
      {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},                 // U+009B, the 8-bit CSI
      {"latin1 donn\xe9" "es", "latin1 donn\\xe9es"},            // not UTF-8
      {"cut \xe4\xb8", "cut \\xe4\\xb8"},                        // a sequence cut short
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.expected) << c.expected;
}
