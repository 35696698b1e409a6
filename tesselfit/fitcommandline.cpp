// tesselfit command line: the option table, then the explicit, the folder or
// the describe form.
#include "fitcommandline.hpp"

#include "binfolder.hpp"
#include "console.hpp"
#include "fitmodels.hpp"
#include "options.hpp"
#include "threads.hpp"

namespace tessel {

namespace {

// Turns the arguments of tesselfit into one FitCommandLine or a thrown usage refusal. The option
// table separates options from positional words, and readFitCommandLine stores the options first,
// so that each form carries them. It then picks the describe, design, folder or explicit form by
// the first word, the number of words and whether the third is a folder of tesselbin. The folder
// and explicit forms end in the same list of observation files with sizes, so the fit of count and
// difference reads both alike.
const OptionTable FitOptionTable("tesselfit", fitUsageText(),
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

// Hands out a reference into the constant model table of fitmodels.cpp, which lasts as long as the
// program. The refusal reads on from "neither": count, difference, domain, noise nor contrast.
const FitModelEntry& modelArgument(const std::string& name) {
  const FitModelEntry* model = fitModelNamed(name);
  if (!model) throw Refusal::usage("the model " + shown(name) + " is neither " + fitModelNames());
  return *model;
}

// describe MODEL PARAMETERS [BINSIZE]: the bin size where the file does not
// hold its own.
FitCommandLine describeLine(FitCommandLine line, const std::vector<std::string>& positional) {
  line.describe = true;
  // positional[0] is the word describe itself, so three words are describe MODEL PARAMETERS and
  // four add BINSIZE. Whether the fourth is wanted depends on the model, checked below.
  if (positional.size() < 3 || positional.size() > 4)
    throw Refusal::usage("describe takes a model, a parameter file and, but for the domain model, a bin size");
  const FitModelEntry& model = modelArgument(positional[1]);
  line.model = positional[1];
  line.parameterFile = positional[2];
  if (model.holdsBinSize && positional.size() == 4)
    throw Refusal::usage("the " + line.model + " model's parameter file holds its bin size: describe " + line.model +
                         " PARAMETERS");
  if (!model.holdsBinSize && positional.size() == 3)
    throw Refusal::usage("describe " + line.model + " needs the bin size of the parameter file: describe " + line.model +
                         " PARAMETERS BINSIZE");
  // Without a fourth word binSize stays 0, which only a model whose file holds its own size can
  // reach here.
  if (positional.size() == 4) line.binSize = sizeArgument(positional[3], "the bin size");
  return line;
}

}  // namespace

// FitOptionTable calls this while it is being initialised, normally before main, so the text must
// not come to depend on objects of other source files that are themselves set up at run time.
std::string fitUsageText() {
  return "usage: tesselfit [options] count|difference PARAMETERS BINSIZE OBSERVATIONS:CHROMOSOMESIZE [...]\n"
         "       tesselfit [options] count|difference PARAMETERS DIR\n"
         "       tesselfit [options] domain|noise PARAMETERS DIR\n"
         "       tesselfit [options] contrast PARAMETERS DESIGN\n"
         "       tesselfit describe count|difference|domain|noise|contrast PARAMETERS [BINSIZE]\n"
         "\tcount|difference: the model of tessel (count) or of tesselminus (difference),\n"
         "\tdomain: the domain model of tesseldomain (a folder only; its background from the control's\n"
         "\t        counts where the folder has them, tesselbin --control-counts, else from the treatment),\n"
         "\tnoise: the same with a background that follows correlated noise and weak, strong and peak\n"
         "\t       domain states (its file is a domain parameter file with their values),\n"
         "\tcontrast: the model of tesselcontrast, the replicates of the one or two conditions of DESIGN\n"
         "\t        (tesselcontrast's design file: sample, condition, folder of tesselbin, scale a line),\n"
         "\tPARAMETERS: the parameter file to write (whole or not at all),\n"
         "\tBINSIZE: the bin size in positions,\n"
         "\tOBSERVATIONS:CHROMOSOMESIZE: an observation file and its number of bins, one per chromosome,\n"
         "\tDIR: an output folder of tesselbin: its chromosomes, bin size and observation files,\n"
         "\tdescribe: the values the programs take from PARAMETERS, one name<TAB>value a line\n"
         "\t          (BINSIZE for count and difference; the domain model's file holds its own).\n"
         "options:\n"
         "\t--max-iterations N: at most N iterations (default " +
         std::to_string(FitOptions::DefaultMaxIterations) +
         "),\n"
         "\t--tolerance X: stop when the log-likelihood changes by less than X of itself (default " +
         formatNumber(FitOptions::DefaultTolerance) +
         "),\n"
         "\t--initial FILE: start from the model of a parameter file (default: from the value quantiles),\n" +
         ThreadsOption::usage(UsageLayout::ColonComma) +
         "\t--quiet: no progress line on a terminal,\n"
         "\t--help, --version; -- ends the options.\n";
}

// The order of the tests matters: describe is no model name and a design file is no folder, so
// both forms must be settled before the folder test, the word count and the model lookup, which
// would refuse them.
std::optional<FitCommandLine> readFitCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = FitOptionTable.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  FitCommandLine line;
  line.loop.maxIterations = given.number<WholeNumber<int, 1>>("--max-iterations", FitOptions::DefaultMaxIterations);
  if (const auto tolerance = given.value("--tolerance")) {
    const std::optional<double> value = decimalNumber(*tolerance);
    if (!value || *value < 0) Arguments::refuseValue("--tolerance", "a number of 0 or above", *tolerance);
    line.loop.tolerance = *value;
  }
  line.initialFile = given.value("--initial");
  // Where this is empty, threadsOf in fitmodels.cpp takes runThreads() instead; the count it
  // settles on is then copied into the loop's options.
  line.threads = ThreadsOption::given(given);
  line.quiet = given.has("--quiet");

  const std::vector<std::string>& positional = given.positional();
  if (!positional.empty() && positional[0] == "describe") return describeLine(std::move(line), positional);
  // The null test must come before takesDesign is read. An unknown name is no error yet: it falls
  // through to the checks below, which refuse it.
  if (!positional.empty() && fitModelNamed(positional[0]) && fitModelNamed(positional[0])->takesDesign) {
    if (positional.size() != 3)
      throw Refusal::usage("the " + positional[0] + " model is fitted to a design file: " + positional[0] +
                           " PARAMETERS DESIGN");
    line.model = positional[0];
    line.parameterFile = positional[1];
    line.designFile = positional[2];
    return line;
  }
  // Exactly three words with a folder last: count PARAMETERS 200 chr1.txt:5000 has four and stays
  // the explicit form, even where a folder named 200 exists.
  const bool folderForm = positional.size() == 3 && isBinFolder(positional[2]);
  if (positional.size() < 4 && !folderForm)
    throw Refusal::usage("a model, a parameter file, and a bin size with observation files or a folder of tesselbin "
                         "are needed");
  const FitModelEntry& model = modelArgument(positional[0]);
  line.model = positional[0];
  if (model.holdsBinSize && !folderForm)
    throw Refusal::usage("the " + line.model + " model is fitted to a folder of tesselbin: " + line.model +
                         " PARAMETERS DIR");
  line.parameterFile = positional[1];
  if (folderForm) {
    const BinFolder folder = readBinFolder(positional[2]);
    // The fits of domain and noise read the folder again by this path; count and difference work
    // from the bin size and the chromosome list filled here.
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
    // For a:b.txt:249 the colon found is at 7, giving the file a:b.txt and the size 249. A colon
    // at 0 would leave the file name empty and is refused here; an empty size is left to
    // sizeArgument.
    const size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0)
      throw Refusal::usage("observations " + shown(argument) + " is not OBSERVATIONS:CHROMOSOMESIZE");
    line.chromosomes.push_back(
        {argument.substr(0, colon), sizeArgument(argument.substr(colon + 1), "the chromosome size of " + argument.substr(0, colon))});
  }
  return line;
}

}  // namespace tessel
