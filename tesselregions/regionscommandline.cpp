// Command line of tesselregions: the positional arguments and the options in any order, up to a --.
#include "regionscommandline.hpp"

#include "commandline.hpp"
#include "console.hpp"
#include "refusal.hpp"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessel {

namespace {

[[noreturn]] void usage() { throw Refusal::text(RegionsUsageText, ExitRefused); }

// A track name goes inside double quotes, which track lines cannot escape.
bool isTrackName(std::string_view name) {
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7f || c == '"') return false;
  return true;
}

}  // namespace

RegionsCommandLine readRegionsCommandLine(int argc, char** argv) {
  RegionsCommandLine line;
  bool formatGiven = false;
  std::optional<std::string> sizesFile, binSizeText;
  std::vector<const char*> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;  // an option's value is the next argument, whatever it is
    if (optionsEnded || !argument.starts_with("--")) {
      positional.push_back(argv[i]);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if ((argument == "--bedgraph" || argument == "--broadpeak") && !formatGiven) {
      line.format = argument == "--bedgraph" ? TrackFormat::BedGraph : TrackFormat::BroadPeak;
      formatGiven = true;
    } else if (argument == "--probabilities" && !line.regionFile && hasValue) {
      line.regionFile = argv[++i];
    } else if (argument == "--trackline" && !line.trackName && hasValue) {
      line.trackName = argv[++i];
    } else if (argument == "--bigwig" && !line.bigWigFile && hasValue) {
      line.bigWigFile = argv[++i];
    } else if (argument == "--sizes" && !sizesFile && hasValue) {
      sizesFile = argv[++i];
    } else if (argument == "--bin-size" && !binSizeText && hasValue) {
      binSizeText = argv[++i];
    } else {
      usage();  // unknown, repeated, or an option without its value
    }
  }

  if (line.bigWigFile) {
    // The bigWig holds probabilities only: no track format, no track line.
    if (!sizesFile || !binSizeText || formatGiven || line.trackName || line.regionFile || positional.empty())
      usage();
    line.sizesFile = *sizesFile;
    line.binSize = readBinSize(binSizeText->c_str());
    for (const char* argument : positional) {
      if (std::string_view(argument).find('=') == std::string_view::npos)
        throw Refusal("Expected CHROM=RESULT, got \"" + shown(argument) + "\"");
      line.chromosomeResults.emplace_back(argument);
    }
    return line;
  }

  if (sizesFile || binSizeText || positional.size() != 3) usage();
  if (line.regionFile && line.format != TrackFormat::BroadPeak) usage();
  line.resultFile = positional[0];
  line.chromosome = positional[1];
  if (!isChromosomeName(line.chromosome))
    throw Refusal(invalidChromosomeNameLine(line.chromosome));
  line.binSize = readBinSize(positional[2]);
  if (line.trackName && !isTrackName(*line.trackName))
    throw Refusal("Invalid track name \"" + shown(*line.trackName) + "\"");
  return line;
}

}  // namespace tessel
