// tesselfit command line: the option table, then the explicit or the folder form.
#include "fitcommandline.hpp"

#include "binfolder.hpp"
#include "console.hpp"
#include "options.hpp"

namespace tessel {

namespace {

const std::string FitUsage =
    "usage: tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]\n"
    "       tesselfit [options] count|difference PARAMETERS DIR\n"
    "       tesselfit [options] domain PARAMETERS DIR\n"
    "\tcount|difference: the model of tessel (count) or of tesselminus (difference),\n"
    "\tdomain: the domain model of tesseldomain (a folder only; its background from the control's\n"
    "\t        counts where the folder has them, tesselbin --control-counts, else from the treatment),\n"
    "\tPARAMETERS: the parameter file to write (whole or not at all),\n"
    "\tBINSIZE: the bin size in positions,\n"
    "\tOBSERVATIONS:CHROMOSOMESIZE: an observation file and its number of bins, one per chromosome,\n"
    "\tDIR: an output folder of tesselbin: its chromosomes, bin size and observation files.\n"
    "options:\n"
    "\t--max-iterations N: at most N iterations (default 200),\n"
    "\t--tolerance X: stop when the log-likelihood changes by less than X of itself (default 1e-06),\n"
    "\t--initial FILE: start from the model of a parameter file (default: from the value quantiles),\n" +
    ThreadsOption::usage(UsageLayout::ColonComma) +
    "\t--quiet: no progress line on a terminal,\n"
    "\t--help, --version; -- ends the options.\n";

const OptionTable FitOptions("tesselfit", FitUsage,
                             {{"--max-iterations", true},
                              {"--tolerance", true},
                              {"--initial", true},
                              {"--quiet"}},
                             {ThreadsOption::Entries});

using Size = WholeNumber<int32_t, 1>;

int32_t sizeArgument(const std::string& text, const std::string& what) {
  const std::optional<int32_t> size = Size::parse(text);
  if (!size) throw Refusal::usage(what + " must be " + Size::rule() + ", got '" + shown(text) + "'");
  return *size;
}

}  // namespace

std::optional<FitCommandLine> readFitCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = FitOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  FitCommandLine line;
  line.maxIterations = given.number<WholeNumber<int, 1>>("--max-iterations", 200);
  if (const auto tolerance = given.value("--tolerance")) {
    const std::optional<double> value = decimalNumber(*tolerance);
    if (!value || *value < 0) Arguments::refuseValue("--tolerance", "a number of 0 or above", *tolerance);
    line.tolerance = *value;
  }
  line.initialFile = given.value("--initial");
  line.threads = ThreadsOption::given(given);
  line.quiet = given.has("--quiet");

  const std::vector<std::string>& positional = given.positional();
  const bool folderForm = positional.size() == 3 && isBinFolder(positional[2]);
  if (positional.size() < 4 && !folderForm)
    throw Refusal::usage("a model, a parameter file, and a bin size with observation files or a folder of tesselbin "
                         "are needed");
  if (positional[0] == "count") {
    line.model = FitModelKind::Count;
  } else if (positional[0] == "difference") {
    line.model = FitModelKind::Difference;
  } else if (positional[0] == "domain") {
    line.model = FitModelKind::Domain;
    if (!folderForm) throw Refusal::usage("the domain model is fitted to a folder of tesselbin: domain PARAMETERS DIR");
  } else {
    throw Refusal::usage("the model " + shown(positional[0]) + " is neither count, difference nor domain");
  }
  line.parameterFile = positional[1];
  if (folderForm) {
    const BinFolder folder = readBinFolder(positional[2]);
    line.folder = positional[2];
    line.binSize = folder.binSize;
    for (const Chromosome& chromosome : folder.chromosomes.all())
      line.chromosomes.push_back({folder.observationFile(chromosome), chromosome.bins});
    return line;
  }
  line.binSize = sizeArgument(positional[2], "the bin size");
  for (size_t k = 3; k < positional.size(); ++k) {
    // The last colon: a file name may hold colons of its own.
    const std::string& argument = positional[k];
    const size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0)
      throw Refusal::usage("observations " + shown(argument) + " is not OBSERVATIONS:CHROMOSOMESIZE");
    line.chromosomes.push_back(
        {argument.substr(0, colon), sizeArgument(argument.substr(colon + 1), "the chromosome size of " + argument.substr(0, colon))});
  }
  return line;
}

}  // namespace tessel
