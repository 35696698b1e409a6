// Reading a command line from the table of its options.
#include "options.hpp"

#include "console.hpp"

namespace tessel {

OptionTable::OptionTable(std::string_view tool, std::string_view usage, std::initializer_list<Option> options)
    : tool_(tool), usage_(usage), options_(options) {}

const Option* OptionTable::find(std::string_view name) const {
  // An empty argument is looked up here too; without the test for an empty short name it would
  // match the first option that has none.
  for (const Option& option : options_)
    if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  return nullptr;
}

std::optional<Arguments> OptionTable::read(int argc, char** argv) const {
  Arguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool longOption = argument.starts_with("--") && argument.size() > 2;
    // An unknown "-x" becomes positional here, while an unknown "--x" passes on to be refused
    // below. After "--" even "--help" is positional.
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
    // The split is at the first equals sign, so "--a=b=c" gives the value "b=c", and "--a="
    // attaches an empty value, which still counts as one.
    if (const size_t equals = argument.find('='); longOption && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
    // Answered at once, so later arguments go unchecked, but an error in an earlier one has
    // already been thrown.
    if (name == "--help" || name == "--version") {
      sayText(name == "--help" ? usage_ : tool_ + " " + TESSEL_VERSION + "\n");
      return std::nullopt;
    }
    const Option* option = find(name);
    if (option == nullptr) throw Refusal::usage("unknown option " + shown(name));
    // Both spellings are stored under the long name, so a short and a long form of one option
    // count as given twice.
    const std::string canonical(option->name);
    if (arguments.has(canonical)) throw Refusal::usage(canonical + " is given twice");
    std::string value;
    if (option->takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, even "--" or "--help"; advancing i
        // keeps the loop from reading it again.
        value = argv[++i];
      } else {
        throw Refusal::usage(canonical + " needs a value");
      }
    } else if (attached) {
      throw Refusal::usage(canonical + " takes no value");
    }
    arguments.values_.emplace(canonical, std::move(value));
  }
  return arguments;
}

std::optional<std::string> Arguments::value(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void Arguments::refuseValue(std::string_view name, std::string_view rule, std::string_view value) {
  throw Refusal::usage(std::string(name) + " must be " + std::string(rule) + ", got '" + shown(value) + "'");
}

}  // namespace tessel
