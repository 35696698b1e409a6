// Command line of tesselregions: three positional arguments and two options, in any order.
#include "regionscommandline.hpp"

#include "commandline.hpp"
#include "refusal.hpp"

#include <string_view>
#include <vector>

namespace tessel {

namespace {

[[noreturn]] void usage() { throw Refusal::text(RegionsUsageText, ExitRefused); }

// Browsers split lines at white space, so a chromosome name must hold none.
bool isChromosomeName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

// A track name goes inside double quotes, which track lines cannot escape.
bool isTrackName(std::string_view name) {
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7f || c == '"') return false;
  return true;
}

// The name as it can be shown on one line: control characters as \xNN.
std::string shown(std::string_view name) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if (c < ' ' || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

RegionsCommandLine readRegionsCommandLine(int argc, char** argv) {
  RegionsCommandLine line;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--bedgraph" && !line.bedGraph) {
      line.bedGraph = true;
    } else if (argument == "--trackline" && !line.trackName && i + 1 < argc) {
      line.trackName = argv[++i];
    } else if (argument.starts_with("--")) {
      usage();  // unknown, repeated, or a --trackline without its NAME
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 3) usage();

  line.resultFile = positional[0];
  line.chromosome = positional[1];
  if (!isChromosomeName(line.chromosome))
    throw Refusal("Invalid chromosome name \"" + shown(line.chromosome) + "\"");
  line.binSize = readBinSize(positional[2]);
  if (line.trackName && !isTrackName(*line.trackName))
    throw Refusal("Invalid track name \"" + shown(*line.trackName) + "\"");
  return line;
}

}  // namespace tessel
