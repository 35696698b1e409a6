// Reading a command line from the table of its options, and the option groups.
#include "options.hpp"

#include "console.hpp"
#include "threads.hpp"

#include <algorithm>

namespace tessel {

namespace {

// Copies the entries in the order given, after those already in the table. find returns the first
// match, so an earlier entry wins over a later one of the same name.
void appendGroups(std::vector<Option>& options, std::initializer_list<std::span<const Option>> groups) {
  for (const std::span<const Option> group : groups) options.insert(options.end(), group.begin(), group.end());
}

// The usage error of a value off its option's rule: "--min-mapq must be a
// whole number from 0 to 255, got 'x'".
Refusal valueOffRule(std::string_view name, std::string_view rule, std::string_view value) {
  return Refusal::usage(std::string(name) + " must be " + std::string(rule) + ", got '" + shown(value) + "'");
}

}  // namespace

OptionTable::OptionTable(std::string_view tool, std::string_view usage, std::initializer_list<Option> options,
                         std::initializer_list<std::span<const Option>> groups)
    : tool_(tool), usage_(usage), options_(options) {
  appendGroups(options_, groups);
}

// Builds a table without a tool name or usage text; leading_ is what makes read hand over to
// readLeading, which needs neither.
OptionTable OptionTable::leading(std::initializer_list<std::span<const Option>> groups) {
  OptionTable table;
  appendGroups(table.options_, groups);
  table.leading_ = true;
  return table;
}

// Matches the long or the short spelling exactly. The empty shortName of an option without one is
// skipped, or an empty argument would match it.
const Option* OptionTable::find(std::string_view name) const {
  for (const Option& option : options_)
    if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  return nullptr;
}

// Stops at the first argument that is not in the table and leaves it and the rest as positional,
// even those that look like options. There is no "=" form here: "--seed=5" matches no name and so
// ends the options, as does a --help the table lacks.
Arguments OptionTable::readLeading(int argc, char** argv) const {
  Arguments arguments;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      ++i;
      break;
    }
    const Option* option = find(argument);
    if (option == nullptr) break;
    std::string value;
    if (option->takesValue) {
      if (i + 1 == argc) throw Refusal("Option " + std::string(argument) + " needs a value");
      value = argv[++i];
    }
    // Keyed by the long name, so both spellings of an option share one entry. try_emplace gets a
    // copy, which leaves value intact for the replacement below.
    const auto [place, added] = arguments.values_.try_emplace(std::string(option->name), value);
    if (!added) {
      // A repeat is allowed here: the old value moves to replaced_ before it is overwritten, so
      // values can return all of them in order.
      arguments.replaced_.emplace_back(place->first, std::move(place->second));
      place->second = std::move(value);
    }
  }
  arguments.positional_.assign(argv + i, argv + argc);
  return arguments;
}

std::optional<Arguments> OptionTable::read(int argc, char** argv) const {
  if (leading_) return readLeading(argc, argv);
  // From here on options and positional arguments may mix, up to a "--".
  Arguments arguments;
  // The first refusal waits for the end of the options: a --help after it is
  // still answered, as most tools answer it whatever else the line holds.
  std::optional<Refusal> refused;
  const auto refuse = [&refused](std::string what) {
    if (!refused) refused = Refusal::usage(what);
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool longOption = argument.starts_with("--") && argument.size() > 2;
    // A word with a single dash that is no known short option, such as "-" or "-5", counts as
    // positional; an unknown one with two dashes is refused further down.
    if (optionsEnded || (!longOption && argument != "--" && find(argument) == nullptr)) {
      arguments.positional_.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = argument;
    std::optional<std::string_view> attached;
    // Only long options are split, at the first "=": "--a=b=c" gives the value "b=c". "--a="
    // attaches an empty value, which differs from attaching none.
    if (const size_t equals = argument.find('='); longOption && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
    if (name == "--help" || name == "--version") {
      if (attached) {
        refuse(std::string(name) + " takes no value");
        continue;
      }
      // Returns at once, dropping a refusal noted so far; the empty result tells the caller that
      // the command line has been answered.
      sayText(name == "--help" ? usage_ : tool_ + " " + TESSEL_VERSION + "\n");
      return std::nullopt;
    }
    const Option* option = find(name);
    if (option == nullptr) {
      refuse("unknown option " + shown(name));
      continue;
    }
    const std::string canonical(option->name);
    // Checked by the long name, so a short and a long spelling together also count as twice.
    if (arguments.has(canonical)) refuse(canonical + " is given twice");
    std::string value;
    if (option->takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, so a --help right after such an
        // option becomes its value.
        value = argv[++i];
      } else {
        refuse(canonical + " needs a value");
      }
    } else if (attached) {
      refuse(canonical + " takes no value");
    }
    // After a refusal this may store an empty value or keep the first of two, but those arguments
    // are never returned: the throw below comes first.
    arguments.values_.emplace(canonical, std::move(value));
  }
  if (refused) throw *refused;
  return arguments;
}

std::optional<std::string> Arguments::value(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

// Oldest first: after "--seed 1 --seed 2 --seed 3" read as leading options, replaced_ holds 1 and
// 2 and value gives 3.
std::vector<std::string> Arguments::values(std::string_view name) const {
  std::vector<std::string> all;
  for (const auto& [option, value] : replaced_)
    if (option == name) all.push_back(value);
  if (const std::optional<std::string> last = value(name)) all.push_back(*last);
  return all;
}

void Arguments::refuseValue(std::string_view name, std::string_view rule, std::string_view value) {
  throw valueOffRule(name, rule, value);
}

std::string usageLine(UsageLayout layout, std::string_view option, std::string_view what) {
  // tesselbin's column of descriptions starts after 28 characters.
  constexpr size_t ColumnWidth = 26;
  std::string line;
  switch (layout) {
    case UsageLayout::Column:
      // Pads to the column but leaves at least one blank: "--threads N" has 11 characters and gets
      // 15, ending at 2 + 11 + 15 = 28. Without the min, a longer option would wrap the unsigned
      // subtraction.
      line.append("  ").append(option).append(ColumnWidth - std::min(option.size(), ColumnWidth - 1), ' ');
      break;
    case UsageLayout::Colon:
    case UsageLayout::ColonComma:
      line.append("\t").append(option).append(": ");
      break;
    case UsageLayout::Tab:
      line.append("\t").append(option).append("\t");
      break;
  }
  line.append(what);
  if (layout == UsageLayout::ColonComma) line += ',';
  return line + "\n";
}

// Nothing when the option is absent, which leaves the default to the caller; a given 0 becomes 1.
std::optional<int> ThreadsOption::given(const Arguments& arguments) {
  const std::string_view name = Entries[0].name;
  if (!arguments.has(name)) return std::nullopt;
  return std::max(arguments.number<Count>(name, 1), 1);
}

std::string ThreadsOption::usage(UsageLayout layout) {
  return usageLine(layout, "--threads N",
                   "work on N threads, " + Count::range() + " (0 works as 1; default: TESSEL_THREADS, or the cores, at most " +
                       std::to_string(MostThreads) + ")");
}

namespace {

// A value refused in both forms: the programs' line and the tools' usage error.
Refusal refusedValue(std::string programsLine, std::string_view option, std::string_view rule, std::string_view value) {
  return Refusal(std::move(programsLine)).inToolForm(valueOffRule(option, rule, value));
}

}  // namespace

ChainRunOptions ChainRunOptions::from(const Arguments& given) {
  ChainRunOptions chain;
  chain.posterior = given.has("--posterior");
  // Goes through repeats as well, so the last seed wins but a bad earlier one is still refused.
  for (const std::string& seed : given.values("--seed")) {
    const std::optional<uint32_t> parsed = Seed::parse(seed);
    if (!parsed) throw refusedValue("Invalid seed " + shown(seed) + " (" + Seed::range() + ")", "--seed", Seed::rule(), seed);
    chain.seed = *parsed;
  }
  chain.regionFile = given.value("--regions");
  for (const std::string& paths : given.values("--paths")) {
    const std::optional<int32_t> parsed = Paths::parse(paths);
    if (!parsed)
      throw refusedValue("Invalid path count " + shown(paths) + " (1 or more)", "--paths", Paths::rule(), paths);
    chain.paths = *parsed;
    // Kept apart from the count, so that an explicit --paths equal to the default still meets the
    // checks on combinations.
    chain.pathsGiven = true;
  }
  // Combinations are checked after the values, so a malformed seed is reported before its clash
  // with --posterior.
  if (chain.posterior && chain.seed) throw Refusal::usage("--seed is for sampled runs, not with --posterior");
  if (chain.posterior && chain.pathsGiven) throw Refusal::usage("--paths is for sampled runs, not with --posterior");
  return chain;
}

// Separate from from, since only the caller knows whether this is a batch, where --paths may stand
// without --regions.
void ChainRunOptions::requireRegionsForPaths(bool batch) const {
  if (pathsGiven && !regionFile && !batch) throw Refusal::usage("--paths needs --regions");
}

std::string ChainRunOptions::seedUsage(std::string_view generator) {
  return "seeds " + std::string(generator) + " with N (" + Seed::range() + ") instead of the clock's seconds";
}

std::string ChainRunOptions::pathsUsage(std::string_view afterDefault) {
  return "sampled paths that weigh the regions, the first included (default " + std::to_string(DefaultPaths) +
         std::string(afterDefault) + ")";
}

}  // namespace tessel
