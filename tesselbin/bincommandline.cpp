// Command line of tesselbin: options (--name VALUE or --name=VALUE) in any order
// before the inputs; "--" ends the options.
#include "bincommandline.hpp"

#include "binrefusal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace tessel {

namespace {

[[noreturn]] void refuseArgument(const std::string& what) {
  throw Refusal("tesselbin: " + what + " (see tesselbin --help)");
}

int32_t wholeNumber(std::string_view option, std::string_view text, int32_t lowest, int32_t highest) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    refuseArgument(std::string(option) + " must be a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", got '" + shown(text) + "'");
  }
  return static_cast<int32_t>(value);
}

double scaleNumber(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = copy.empty() ? -1 : std::strtod(copy.c_str(), &end);
  if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < 0 ||
      copy.find_first_of("xXnN") != std::string::npos) {
    refuseArgument("--scale-control must be a number of 0 or more, got '" + shown(text) + "'");
  }
  return value;
}

std::vector<std::string> chromosomeList(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    if (name.empty()) refuseArgument("--chromosomes holds an empty name: '" + shown(text) + "'");
    names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

int defaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 8u));
}

}  // namespace

BinCommandLine readBinCommandLine(int argc, char** argv) {
  BinCommandLine line;
  line.threads = defaultThreads();

  std::vector<std::string> inputs;
  std::vector<std::string> given;  // options seen, each allowed once
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      inputs.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name(argument);
    std::optional<std::string> attached;
    if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
      name = std::string(argument.substr(0, equals));
      attached = std::string(argument.substr(equals + 1));
    }
    if (name == "-o") name = "--output";
    if (std::find(given.begin(), given.end(), name) != given.end()) refuseArgument(name + " is given twice");
    given.push_back(name);

    auto flag = [&](bool& value) {
      if (attached) refuseArgument(name + " takes no value");
      value = true;
    };
    auto value = [&]() -> std::string {
      if (attached) return *attached;
      if (i + 1 >= argc) refuseArgument(name + " needs a value");
      return argv[++i];
    };
    bool bed = false, bedGraph = false;
    if (name == "--output") {
      line.outputFolder = value();
      if (line.outputFolder.empty()) refuseArgument("--output needs a folder name");
    } else if (name == "--list-chromosomes") {
      flag(line.listChromosomes);
    } else if (name == "--bed") {
      flag(bed);
    } else if (name == "--bedgraph") {
      flag(bedGraph);
    } else if (name == "--sizes") {
      line.sizesFile = value();
    } else if (name == "--reference") {
      line.reference = value();
    } else if (name == "--bin-size") {
      line.binSize = wholeNumber(name, value(), 1, INT32_MAX);
    } else if (name == "--chromosomes") {
      line.chromosomes = chromosomeList(value());
    } else if (name == "--fragment-length") {
      const std::string text = value();
      line.automaticFragmentLength = text == "auto";
      if (!line.automaticFragmentLength) line.fragmentLength = wholeNumber(name, text, 0, 1000000);
    } else if (name == "--paired") {
      flag(line.paired);
    } else if (name == "--keep-duplicates") {
      flag(line.keepDuplicates);
    } else if (name == "--min-mapq") {
      line.minMapq = wholeNumber(name, value(), 0, 255);
    } else if (name == "--scale-control") {
      line.scaleControl = scaleNumber(value());
    } else if (name == "--threads") {
      line.threads = wholeNumber(name, value(), 0, 256);
    } else {
      refuseArgument("unknown option " + shown(name));
    }
    if (bed) line.kind = InputKind::Bed;
    if (bedGraph) line.kind = InputKind::BedGraph;
  }

  auto has = [&](const char* option) { return std::find(given.begin(), given.end(), option) != given.end(); };
  if (has("--bed") && has("--bedgraph")) refuseArgument("--bed and --bedgraph exclude each other");
  if (line.listChromosomes && has("--output")) refuseArgument("--list-chromosomes writes no output folder: leave out -o");
  if (line.outputFolder.empty() && !line.listChromosomes) refuseArgument("no output folder: give -o DIR");
  if (inputs.empty() || inputs.size() > 2) {
    refuseArgument("expected TREATMENT and an optional CONTROL, got " + std::to_string(inputs.size()) + " inputs");
  }
  line.treatment = inputs[0];
  if (inputs.size() == 2) line.control = inputs[1];

  if (line.kind != InputKind::Alignments && !line.sizesFile) {
    refuseArgument(std::string(line.kind == InputKind::Bed ? "--bed" : "--bedgraph") + " needs --sizes FILE");
  }
  for (const char* option : {"--paired", "--keep-duplicates", "--min-mapq", "--reference"}) {
    if (line.kind != InputKind::Alignments && has(option)) {
      refuseArgument(std::string(option) + " applies to alignment input only");
    }
  }
  if (line.kind == InputKind::BedGraph) {
    for (const char* option : {"--fragment-length", "--scale-control"}) {
      if (has(option)) refuseArgument(std::string(option) + " applies to reads, not to --bedgraph");
    }
  }
  if (line.paired && has("--fragment-length")) {
    refuseArgument("--fragment-length applies to single reads; --paired takes each fragment from its pair");
  }
  if (has("--scale-control") && !line.control) refuseArgument("--scale-control needs a CONTROL");
  return line;
}

}  // namespace tessel
