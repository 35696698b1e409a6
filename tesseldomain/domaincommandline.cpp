// tesseldomain's command line from the option table.
#include "domaincommandline.hpp"

#include "console.hpp"
#include "options.hpp"
#include "threads.hpp"

#include <string_view>

namespace tessel {

namespace {

const OptionTable DomainOptions("tesseldomain", DomainUsageText,
                                {{"--posterior"}, {"--seed", true}, {"--regions", true}, {"--paths", true},
                                 {"--threads", true}, {"--batch", true}});

}  // namespace

std::optional<DomainCommandLine> readDomainCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = DomainOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  DomainCommandLine line;
  line.posterior = given.has("--posterior");
  if (given.has("--seed")) line.seed = given.number<WholeNumber<uint32_t>>("--seed", 0);
  line.regionFile = given.value("--regions");
  line.paths = given.number<WholeNumber<int32_t, 1>>("--paths", 1);
  if (given.has("--threads")) line.threads = given.number<WholeNumber<int, 1, MostRequestedThreads>>("--threads", 1);
  if (line.posterior && line.seed) throw Refusal::usage("--seed is for sampled runs, not with --posterior");
  if (line.posterior && given.has("--paths")) throw Refusal::usage("--paths is for sampled runs, not with --posterior");
  line.batchFile = given.value("--batch");
  const std::vector<std::string>& positional = given.positional();
  if (line.batchFile) {
    if (line.regionFile) throw Refusal::usage("--regions is the batch file's third column, not an option with --batch");
    if (positional.size() != 2)
      throw Refusal::usage("--batch FILE needs a parameter file and a folder of tesselbin after the options, got " +
                           std::to_string(positional.size()) + " arguments");
    line.parameterFile = positional[0];
    line.folder = positional[1];
    return line;
  }
  if (given.has("--paths") && !line.regionFile) throw Refusal::usage("--paths needs --regions");
  if (positional.size() != 4)
    throw Refusal::usage("a parameter file, a folder of tesselbin, a chromosome and a result file are needed, got " +
                         std::to_string(positional.size()) + " arguments");
  line.parameterFile = positional[0];
  line.folder = positional[1];
  line.chromosome = positional[2];
  line.resultFile = positional[3];
  return line;
}

std::vector<ChromosomeRun> domainRunsOf(const DomainCommandLine& line, const ChromosomeList& listed) {
  if (!line.batchFile) return {{line.chromosome, line.resultFile, line.regionFile}};
  return readChromosomeRuns(*line.batchFile, &listed);
}

}  // namespace tessel
