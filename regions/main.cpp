// tesselregions: turns a result file into BED foreground regions or a bedGraph.
#include "browsertracks.hpp"
#include "console.hpp"
#include "regionscommandline.hpp"
#include "resultrecords.hpp"

#include <cstdio>

int main(int argc, char** argv) {
  const RegionsCommandLine line = readRegionsCommandLine(argc, argv);
  const std::vector<ResultRecord> records = readResultFile(line.resultFile);
  const std::string text = line.bedGraph
      ? bedGraphText(records, line.chromosome, line.binSize, line.trackName)
      : bedText(records, line.chromosome, line.binSize, line.trackName);
  // Written only once the whole file has been read, so a refusal never follows output.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("tesselregions: unable to write standard output\n", stderr);
    return ExitRefused;
  }
  return 0;
}
