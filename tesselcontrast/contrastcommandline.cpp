// tesselcontrast's command line from the option table.
#include "contrastcommandline.hpp"

#include "console.hpp"
#include "fitoptions.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"

namespace tessel {

namespace {

using ConditionStates = WholeNumber<int, 2, 4>;
using Iterations = WholeNumber<int, 1, 100000>;

// The ranges and the iteration default come from the same types and constant that the reader below
// uses, so text and check change together. The default of 3 states is written out here and again
// in readContrastCommandLine; change both.
const std::string ContrastUsage =
    "usage: tesselcontrast [options] DESIGN OUTPUT\n"
    "Weighs the replicates of one or two conditions jointly (each its own depth or spike-in scale, its own\n"
    "spread and its own control) in one chain over both conditions' states, fitted to the data.\n"
    "\tDESIGN: one replicate a line, tab-separated: sample, condition, a folder of tesselbin\n"
    "\t     (with --control-counts where it has a control), scale (depth, spikein=READS or factor=F),\n"
    "\tOUTPUT: the outputs' prefix. Two conditions: OUTPUT.differential.broadPeak (a region a\n"
    "\t     line, strand + gained in the second condition, - lost; signalValue the log2 fold change,\n"
    "\t     pValue -log10(1 - P(differs)), qValue -log10 of the Bayesian FDR), OUTPUT.differs.bw\n"
    "\t     (each bin's P(differs)); one condition: OUTPUT.regions.broadPeak and\n"
    "\t     OUTPUT.foreground.bw; both: OUTPUT.summary.tsv (the fitted values and the figures).\n"
    "options:\n" +
    usageLine(UsageLayout::Colon, "--conditions A[,B]",
              "the conditions, first and second (default: the design's one or two)") +
    usageLine(UsageLayout::Colon, "--states S",
              "each condition's states, its background and S - 1 strengths, " + ConditionStates::rule() +
                  " (default 3)") +
    usageLine(UsageLayout::Colon, "--evidence-weight W",
              "the power, above 0 and at most 1, each bin's weight is taken to (default: from\n"
              "\t     the correlation of neighbouring bins, after a first fit)") +
    usageLine(UsageLayout::Colon, "--parameters FILE",
              "the values of a parameter file of tesselfit contrast (of the design's replicates)\n"
              "\t     instead of a fit; no --states or --evidence-weight then") +
    usageLine(UsageLayout::Colon, "--posterior", "the most probable path and each bin's exact posterior") +
    usageLine(UsageLayout::Colon, "--seed N", ChainRunOptions::seedUsage("the sampled path's generator")) +
    usageLine(UsageLayout::Colon, "--max-iterations N",
              "of the fit, " + Iterations::rule() + " (default " + std::to_string(FitOptions::DefaultMaxIterations) +
                  ")") +
    ThreadsOption::usage(UsageLayout::Colon) + "\t--help, --version; -- ends the options.\n";

// Has to stay below ContrastUsage: objects at namespace scope in one source file are initialised
// in the order of their definitions, and this one takes the text while it is being built. Options
// shared with other programs, such as the threads, come in through the Entries groups.
const OptionTable ContrastOptions("tesselcontrast", ContrastUsage,
                                  {{"--conditions", true}, {"--states", true}, {"--evidence-weight", true}, {"--parameters", true}, {"--max-iterations", true}},
                                  {ChainRunOptions::Entries, ThreadsOption::Entries});

// Splits the text at its commas and keeps the order, which decides the first and the second
// condition. A,B gives two names; A,B,C gives three and is refused.
std::vector<std::string> conditionsOf(const std::string& text) {
  const std::vector<std::string_view> listed = commaSeparated(text);
  const std::vector<std::string> names(listed.begin(), listed.end());
  if (names.size() > 2) throw Refusal::usage("--conditions takes one or two conditions, got '" + shown(text) + "'");
  // An empty name, as between the commas of a doubled comma, is refused here by name rather than
  // passed on as a condition.
  for (const std::string& name : names)
    if (name.empty()) throw Refusal::usage("--conditions names an empty condition in '" + shown(text) + "'");
  return names;
}

}  // namespace

// Reads the options first and the two positional arguments last; a wrong value or combination
// throws a Refusal, so a line that is returned has passed every check here. It returns nothing
// when the option table's read gives no arguments, and the caller then has no run to start.
std::optional<ContrastCommandLine> readContrastCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = ContrastOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  ContrastCommandLine line;
  line.chain = ChainRunOptions::from(given);
  // The shared chain options can carry a region file or paths, which this program has no use for;
  // refusing them keeps them from being ignored silently.
  if (line.chain.regionFile || line.chain.pathsGiven)
    throw Refusal::usage("tesselcontrast writes its regions with their probabilities itself: no --regions or --paths");
  line.threads = ThreadsOption::given(given);
  // Left empty without the option, so that the conditions can be taken from the design.
  if (const std::optional<std::string> conditions = given.value("--conditions")) line.conditions = conditionsOf(*conditions);
  line.conditionStates = given.number<ConditionStates>("--states", 3);
  // Stays unset without the option, which is how later code can tell a weight that was given from
  // one to be derived from the data.
  if (const std::optional<std::string> weight = given.value("--evidence-weight")) {
    const std::optional<double> value = decimalNumber(*weight);
    // Written as !(value > 0) so that a NaN, for which every comparison is false, is refused too;
    // value <= 0 would let it through. 1 is accepted, 0 and 1.5 are not.
    if (!value || !(*value > 0) || *value > 1)
      Arguments::refuseValue("--evidence-weight", "a number above 0 and at most 1", *weight);
    // Reached with an empty value if refuseValue ever returned, so it has to throw.
    line.evidenceWeight = *value;
  }
  line.parameterFile = given.value("--parameters");
  // Asks whether the option was given, not what its value is: conditionStates is 3 by default as
  // well as after --states 3, and only the second conflicts with a parameter file. A --states out
  // of range is refused before this, by its own rule.
  if (line.parameterFile)
    for (const char* option : {"--states", "--evidence-weight", "--max-iterations"})
      if (given.has(option))
        throw Refusal::usage(std::string(option) + " does not go with --parameters: the file holds the fitted values");
  // The default is filled in with a parameter file too, so maxIterations being set does not mean
  // that a fit will run.
  line.maxIterations = given.number<Iterations>("--max-iterations", FitOptions::DefaultMaxIterations);
  const std::vector<std::string>& positional = given.positional();
  // Exactly two are needed, since the lines below index both without further checks; the design
  // comes first, then the output prefix.
  if (positional.size() != 2)
    throw Refusal::usage("a design file and an output prefix are needed, got " + std::to_string(positional.size()) +
                         " arguments");
  line.designFile = positional[0];
  line.output = positional[1];
  return line;
}

}  // namespace tessel
