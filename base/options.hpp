// The command lines of the tools around tessel and tesselminus (tesselbin,
// tesselfit, tesselregions), read from one table of their options:
// - an option is an argument that begins with "--", or a short name the
//   table gives ("-o"); every other argument is a positional one, wherever it
//   stands ("-200", "-" and "x" are positional);
// - a value follows its option ("--bin-size 200") or is attached to it
//   ("--bin-size=200"); a flag takes none;
// - each option at most once; "--" ends the options;
// - --help prints the usage text and --version the tool's name and version,
//   status 0, wherever they stand before "--".
// Every refusal is a usage error: "<tool>: <what> (see <tool> --help)".
#pragma once

#include "numbers.hpp"
#include "refusal.hpp"

#include <initializer_list>
#include <map>
#include <optional>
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
  OptionTable(std::string_view tool, std::string_view usage, std::initializer_list<Option> options);

  // The options and positional arguments of argv; nothing when --help or
  // --version was answered (the caller then ends with status 0). Throws the
  // usage error of an unknown option, one given twice, or a value missing.
  std::optional<Arguments> read(int argc, char** argv) const;

 private:
  const Option* find(std::string_view name) const;

  std::string tool_;
  std::string usage_;
  std::vector<Option> options_;
};

// What a command line gave: the options by name, the positional arguments.
class Arguments {
 public:
  bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
  // The value of an option that takes one, if given.
  std::optional<std::string> value(std::string_view name) const;
  const std::vector<std::string>& positional() const { return positional_; }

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
  std::vector<std::string> positional_;
};

}  // namespace tessel
