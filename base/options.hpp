// The command lines of the tools, read from one table of their options:
// - an option is an argument that begins with "--", or a short name the
//   table gives ("-o"); every other argument is a positional one, wherever it
//   stands ("-200", "-" and "x" are positional);
// - a value follows its option ("--bin-size 200") or is attached to it
//   ("--bin-size=200"); a flag takes none;
// - each option at most once; "--" ends the options;
// - --help prints the usage text and --version the tool's name and version,
//   status 0, wherever they stand before "--" (not as an option's value), the
//   first one given, whatever else the command line holds: an unknown option
//   or one given twice before it is not refused. Neither takes a value.
// Every refusal is a usage error: "<tool>: <what> (see <tool> --help)".
//
// tessel and tesselminus read their options from a table too, in the way
// they always have (OptionTable::leading): only before the positional
// arguments, each value the next argument.
//
// The options that several tools share are defined once, each group in a
// struct of its own with its ranges, defaults and usage lines: the threads
// (ThreadsOption), the options of a run of the chain (ChainRunOptions) and the
// batch file (BatchOption).
#pragma once

#include "numbers.hpp"
#include "refusal.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

struct Option {
  std::string_view name;             // "--bin-size"
  bool takesValue = false;
  std::string_view shortName = {};   // "-o", or none
};

class Arguments;

class OptionTable {
 public:
  // The tool's own options and the groups it takes.
  OptionTable(std::string_view tool, std::string_view usage, std::initializer_list<Option> options,
              std::initializer_list<std::span<const Option>> groups = {});

  // The options of tessel and tesselminus: they stand before the positional
  // arguments, and the first argument that is none of them (or "--") ends
  // them; a value is the next argument, whatever it is; an option given again
  // takes the later value, each value meeting the option's rule; no --help or
  // --version (the programs answer those alone). Refused: "Option <name> needs
  // a value".
  static OptionTable leading(std::initializer_list<std::span<const Option>> groups);

  // The options and positional arguments of argv; nothing when --help or
  // --version was answered (the caller then ends with status 0). Throws the
  // usage error of the first unknown option, option given twice, value
  // missing or value given to a flag.
  std::optional<Arguments> read(int argc, char** argv) const;

 private:
  OptionTable() = default;
  const Option* find(std::string_view name) const;
  Arguments readLeading(int argc, char** argv) const;

  std::string tool_;
  std::string usage_;
  std::vector<Option> options_;
  bool leading_ = false;
};

// What a command line gave: the options by name, the positional arguments.
class Arguments {
 public:
  bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
  // The value of an option that takes one, if given.
  std::optional<std::string> value(std::string_view name) const;
  // Every value it was given, in order: more than one only where the later
  // value wins (OptionTable::leading), each of which meets the option's rule.
  std::vector<std::string> values(std::string_view name) const;
  const std::vector<std::string>& positional() const { return positional_; }
  // Whether any option was given ("--" alone is none).
  bool anyOption() const { return !values_.empty(); }

  // The option's whole number, or fallback when it is not given; refuses a
  // value off the rule: "--min-mapq must be a whole number from 0 to 255, got 'x'".
  template <class Number>
  typename Number::Type number(std::string_view name, typename Number::Type fallback) const {
    const std::optional<std::string> text = value(name);
    if (!text) return fallback;
    const auto parsed = Number::parse(*text);
    if (!parsed) refuseValue(name, Number::rule(), *text);
    return *parsed;
  }

  // Refuses the option's value: "<option> must be <rule>, got '<value>'".
  [[noreturn]] static void refuseValue(std::string_view name, std::string_view rule, std::string_view value);

 private:
  friend class OptionTable;
  std::map<std::string, std::string, std::less<>> values_;  // "" for a flag
  std::vector<std::pair<std::string, std::string>> replaced_;  // earlier values of options given again
  std::vector<std::string> positional_;
};

// How a tool's usage text lists an option: the option with the name of its
// value, then what it does.
enum class UsageLayout {
  Column,      // "  --threads N               <what>"  (tesselbin)
  Colon,       // "\t--threads N: <what>"             (tesseldomain)
  ColonComma,  // "\t--threads N: <what>,"            (tesselfit, a list of clauses)
  Tab,         // "\t--seed N\t<what>"                (tessel, tesselminus)
};
// The option's line, with its line feed.
std::string usageLine(UsageLayout layout, std::string_view option, std::string_view what);

// --threads N: the threads a tool works on, one range for every tool that
// takes it. 0 works as 1 (tesselbin has always taken it: no decompression
// threads beside the reading one).
struct ThreadsOption {
  using Count = WholeNumber<int, 0, 256>;
  static constexpr std::array<Option, 1> Entries{{{"--threads", true}}};

  // The count given, 0 read as 1; nothing when the option is not given (the
  // tool then takes runThreads(): TESSEL_THREADS or the cores). Refuses a
  // value off the range.
  static std::optional<int> given(const Arguments& arguments);
  static std::string usage(UsageLayout layout);
};

// The options of a run of the chain (tessel, tesselminus, tesseldomain): how
// the path is found and the regions are weighed. Their refusals carry both
// forms: the programs' line ("Invalid seed x (0 to 4294967295)") and the
// tools' usage error.
struct ChainRunOptions {
  using Seed = WholeNumber<uint32_t>;
  using Paths = WholeNumber<int32_t, 1>;
  static constexpr int32_t DefaultPaths = 1;
  static constexpr std::array<Option, 4> Entries{
      {{"--posterior"}, {"--seed", true}, {"--regions", true}, {"--paths", true}}};

  bool posterior = false;                 // the exact posterior instead of a sampled path
  std::optional<uint32_t> seed;           // seeds the standard generator instead of the clock
  std::optional<std::string> regionFile;  // each foreground region with its probability
  int32_t paths = DefaultPaths;           // sampled paths that weigh the regions, the first one included
  bool pathsGiven = false;

  // Reads the group; refuses a value off its rule, and --seed or --paths with
  // --posterior.
  static ChainRunOptions from(const Arguments& given);
  // Refuses --paths without --regions, unless a batch file names the region files.
  void requireRegionsForPaths(bool batch) const;

  // What the options do, for the usage lines; the seed's and the paths' with
  // the words of the tool's usage text around their range and default.
  static constexpr std::string_view PosteriorUsage =
      "the most probable path and each bin's exact posterior probability of foreground";
  static constexpr std::string_view RegionsUsage =
      "writes each foreground region with the probability that all of it is foreground";
  static std::string seedUsage(std::string_view generator);
  static std::string pathsUsage(std::string_view afterDefault);
};

// --batch FILE: many chromosomes in one run, from a file (files/batchfile:
// the layouts of its lines, whose usage lines are the tools' own).
struct BatchOption {
  static constexpr std::array<Option, 1> Entries{{{"--batch", true}}};
  static std::optional<std::string> given(const Arguments& arguments) { return arguments.value(Entries[0].name); }
};

}  // namespace tessel
