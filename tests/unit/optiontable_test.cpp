// The option table of the tools: values attached or following, short names,
// "--", options given twice, unknown or without their value, --help and
// --version.
#include "options.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tessel;
using testing::PrintToString;

namespace {

const OptionTable Table("tool", "usage: tool [options] FILE...\n",
                        {{"--bin-size", true}, {"--quiet"}, {"--output", true, "-o"}, {"--list"}});

// What a command line read to: its options and positional arguments, the
// text printed for --help and --version, or the refusal.
struct Reading {
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  std::string printed;  // --help or --version answered
  std::string refusal;
  bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* out) {
  *out << "options " << PrintToString(r.options) << ", positional " << PrintToString(r.positional) << ", printed "
       << PrintToString(r.printed) << ", refusal " << PrintToString(r.refusal);
}

Reading readingOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Reading reading;
  testing::internal::CaptureStdout();
  try {
    const std::optional<Arguments> read = Table.read(static_cast<int>(arguments.size()), argv.data());
    reading.printed = testing::internal::GetCapturedStdout();
    if (read) {
      for (const char* name : {"--bin-size", "--quiet", "--output", "--list"})
        if (read->has(name)) reading.options[name] = read->value(name).value_or("");
      reading.positional = read->positional();
    }
  } catch (const Refusal& refused) {
    reading.printed = testing::internal::GetCapturedStdout();
    reading.refusal = refused.what();
  }
  return reading;
}

Reading read(std::map<std::string, std::string> options, std::vector<std::string> positional) {
  return {std::move(options), std::move(positional), "", ""};
}
Reading printed(std::string text) { return {{}, {}, std::move(text), ""}; }
Reading refused(std::string line) { return {{}, {}, "", line + "\n"}; }

const std::string Usage = "usage: tool [options] FILE...\n";
const std::string Version = std::string("tool ") + TESSEL_VERSION + "\n";

}  // namespace

TEST(OptionTable, ReadsTheCommandLineByItsRules) {
  struct Case {
    std::vector<std::string> arguments;
    Reading expected;
  };
  const Case cases[] = {
      {{}, read({}, {})},
      // A value follows its option or is attached to it; a flag takes none.
      {{"--bin-size", "200", "a"}, read({{"--bin-size", "200"}}, {"a"})},
      {{"--bin-size=200", "a"}, read({{"--bin-size", "200"}}, {"a"})},
      {{"--bin-size="}, read({{"--bin-size", ""}}, {})},
      {{"--output=a=b"}, read({{"--output", "a=b"}}, {})},
      {{"--bin-size", "--quiet"}, read({{"--bin-size", "--quiet"}}, {})},
      {{"--bin-size", ""}, read({{"--bin-size", ""}}, {})},
      {{"--quiet", "--list"}, read({{"--quiet", ""}, {"--list", ""}}, {})},
      // A short name stands for its option.
      {{"-o", "dir", "x"}, read({{"--output", "dir"}}, {"x"})},
      {{"-o", "-o"}, read({{"--output", "-o"}}, {})},
      // Every other argument is positional, wherever it stands.
      {{"a", "--quiet", "b", "-o", "d", "c"}, read({{"--quiet", ""}, {"--output", "d"}}, {"a", "b", "c"})},
      {{"-", "-200", "x", "-q", "-o=x"}, read({}, {"-", "-200", "x", "-q", "-o=x"})},
      // "--" ends the options; what follows is positional, a second "--" too.
      {{"--quiet", "--", "--list", "-o", "--", "--help"}, read({{"--quiet", ""}}, {"--list", "-o", "--", "--help"})},
      {{"--"}, read({}, {})},
      // Each option at most once, whichever name it is given by.
      {{"--quiet", "--quiet"}, refused("--quiet is given twice")},
      {{"-o", "a", "--output", "b"}, refused("--output is given twice")},
      {{"--output=a", "-o", "b"}, refused("--output is given twice")},
      {{"--bin-size", "1", "--bin-size=1"}, refused("--bin-size is given twice")},
      // Unknown options, named as given (the name before '=').
      {{"--bogus"}, refused("unknown option --bogus")},
      {{"a", "--bin-sizes", "3"}, refused("unknown option --bin-sizes")},
      {{"--bogus=1"}, refused("unknown option --bogus")},
      {{"---quiet"}, refused("unknown option ---quiet")},
      {{"--=x"}, refused("unknown option --")},
      {{"--bad\nname"}, refused("unknown option --bad\\nname")},
      // A value missing, and a value given to a flag.
      {{"--bin-size"}, refused("--bin-size needs a value")},
      {{"a", "-o"}, refused("--output needs a value")},
      {{"--quiet=1"}, refused("--quiet takes no value")},
      {{"--quiet="}, refused("--quiet takes no value")},
      // --help and --version wherever they stand before "--", the first one answered.
      {{"--help"}, printed(Usage)},
      {{"--version"}, printed(Version)},
      {{"a", "--quiet", "--help"}, printed(Usage)},
      {{"-o", "d", "x", "--version", "y"}, printed(Version)},
      {{"--version", "--help"}, printed(Version)},
      {{"--help", "--bogus"}, printed(Usage)},
      {{"--help", "--bin-size"}, printed(Usage)},
      // ... even after what would be refused: an answer comes before a refusal.
      {{"--bogus", "--help"}, printed(Usage)},
      {{"-o", "a", "-o", "b", "--help"}, printed(Usage)},
      {{"--quiet=1", "x", "--version"}, printed(Version)},
      {{"--bogus", "--", "--help"}, refused("unknown option --bogus")},
      {{"--", "--version"}, read({}, {"--version"})},
      // Neither takes a value: refused as a flag given one, the first refusal named.
      {{"--help=x"}, refused("--help takes no value")},
      {{"--version="}, refused("--version takes no value")},
      {{"--help=x", "--bogus"}, refused("--help takes no value")},
      {{"--bogus", "--quiet", "--quiet"}, refused("unknown option --bogus")},
      // The value of an option is no --help.
      {{"--output", "--help"}, read({{"--output", "--help"}}, {})},
  };
  for (const Case& c : cases) EXPECT_EQ(readingOf(c.arguments), c.expected) << "arguments " << PrintToString(c.arguments);
}

TEST(OptionTable, ANumberIsItsRangesOrRefusedWithTheRule) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<int32_t> number;  // nothing: refused
    std::string refusal;
  };
  using BinSize = WholeNumber<int32_t, 1>;
  const Case cases[] = {
      {{}, 200, ""},
      {{"--bin-size", "50"}, 50, ""},
      {{"--bin-size=007"}, 7, ""},
      {{"--bin-size", "0"}, std::nullopt, "--bin-size must be a whole number from 1 to 2147483647, got '0'\n"},
      {{"--bin-size", "+5"}, std::nullopt, "--bin-size must be a whole number from 1 to 2147483647, got '+5'\n"},
      {{"--bin-size="}, std::nullopt, "--bin-size must be a whole number from 1 to 2147483647, got ''\n"},
      {{"--bin-size", "1\t2"}, std::nullopt, "--bin-size must be a whole number from 1 to 2147483647, got '1\\t2'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "tool");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const std::optional<Arguments> given = Table.read(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(given.has_value());
    try {
      EXPECT_EQ(given->number<BinSize>("--bin-size", 200), c.number) << "arguments " << PrintToString(c.arguments);
    } catch (const Refusal& refused) {
      EXPECT_EQ(refused.what(), c.refusal) << "arguments " << PrintToString(c.arguments);
      EXPECT_FALSE(c.number) << "arguments " << PrintToString(c.arguments);
    }
  }
}
