// tesselregions: turns a result file into BED foreground regions or a bedGraph.
#include "browsertracks.hpp"
#include "commandline.hpp"
#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultrecords.hpp"

#include <cstdio>

using namespace tessel;

int main(int argc, char** argv) try {
  if (const auto answer = helpOrVersion(argc, argv, "tesselregions", RegionsUsageText)) return sayText(*answer), 0;
  const RegionsCommandLine line = readRegionsCommandLine(argc, argv);
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  const std::string text = line.bedGraph
      ? bedGraphText(records, line.chromosome, line.binSize, line.trackName)
      : bedText(records, line.chromosome, line.binSize, line.trackName);
  // Written only once the whole file has been read, so a refusal never follows output.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Refusal("tesselregions: unable to write standard output");
  return 0;
} catch (const Refusal& refusal) {
  return refusal.report(Channel::StandardError);
}
