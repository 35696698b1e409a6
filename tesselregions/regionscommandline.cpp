// Command line of tesselregions: the option table, then the two ways of running.
#include "regionscommandline.hpp"

#include "chromosomes.hpp"
#include "console.hpp"
#include "options.hpp"
#include "runfileset.hpp"

#include <string_view>

namespace tessel {

namespace {

// The entries marked true take a value, and -o is a second spelling of --output. --batch is not in
// the list: it comes in through BatchOption and is read back with BatchOption::given.
const OptionTable RegionsOptions("tesselregions", RegionsUsageText,
                                 {{"--bedgraph"},
                                  {"--broadpeak"},
                                  {"--probabilities", true},
                                  {"--trackline", true},
                                  {"--output", true, "-o"},
                                  {"--bigwig", true},
                                  {"--sizes", true},
                                  {"--bin-size", true}},
                                 {BatchOption::Entries});

using BinSize = WholeNumber<int32_t, 1>;

// A track name goes inside double quotes, which track lines cannot escape.
bool isTrackName(std::string_view name) {
  // As unsigned char, the bytes of a UTF-8 name from 0x80 up compare above the space and pass; as
  // signed values they would be negative and be taken for control characters.
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7f || c == '"') return false;
  return true;
}

// Before any file is read: a CHROM=RESULT that no split makes a chromosome name.
void refuseWhereNoChromosomeName(std::string_view argument) {
  // Both a chromosome name and a path may hold '=', so each one is tried as the split. For
  // a=b=c.txt the candidates are a and a=b, and one acceptable name is enough here; which split is
  // meant is settled later against the sizes file.
  for (size_t equals = argument.find('='); equals != std::string_view::npos; equals = argument.find('=', equals + 1))
    if (isChromosomeName(argument.substr(0, equals))) return;
  // With every split refused, the message quotes the shortest candidate, the text before the first
  // '='.
  const std::string_view chromosome = argument.substr(0, argument.find('='));
  throw Refusal("chromosome name '" + shown(chromosome) + "' " + chromosomeNameProblem(chromosome));
}

// Read as tessel and tesselminus read their BINSIZE.
int32_t binSizeArgument(const std::string& argument) {
  const std::optional<int32_t> binSize = positiveInteger(argument.c_str());
  if (!binSize) throw Refusal::usage("BINSIZE must be " + BinSize::rule() + ", got '" + shown(argument) + "'");
  return *binSize;
}

// The refusal names the first clashing option in the order of the list passed in, not in the order
// typed.
void refuseWith(const Arguments& given, std::initializer_list<const char*> options, std::string_view mode) {
  for (const char* option : options)
    if (given.has(option)) throw Refusal::usage(std::string(option) + " does not go with " + std::string(mode));
}

}  // namespace

std::optional<RegionsCommandLine> readRegionsCommandLine(int argc, char** argv) {
  const std::optional<Arguments> read = RegionsOptions.read(argc, argv);
  if (!read) return std::nullopt;
  const Arguments& given = *read;
  const std::vector<std::string>& positional = given.positional();
  RegionsCommandLine line;

  // Every path through this block returns or throws, so the code after it deals only with text
  // tracks.
  if (given.has("--bigwig")) {
    // The bigWig holds probabilities only: no track format, no track line.
    refuseWith(given, {"--bedgraph", "--broadpeak", "--probabilities", "--trackline", "--output"}, "--bigwig");
    if (!given.has("--sizes")) throw Refusal::usage("--bigwig needs --sizes CHROM.SIZES");
    if (!given.has("--bin-size")) throw Refusal::usage("--bigwig needs --bin-size N");
    line.bigWigFile = given.value("--bigwig");
    line.sizesFile = *given.value("--sizes");
    // The default 0 is not reached, because a missing --bin-size was refused above.
    line.binSize = given.number<BinSize>("--bin-size", 0);
    line.batchFile = BatchOption::given(given);
    if (line.batchFile && !positional.empty())
      throw Refusal::usage("--batch FILE gives the CHROM=RESULT pairs: none go after it");
    if (line.batchFile) return line;
    if (positional.empty()) throw Refusal::usage("--bigwig needs at least one CHROM=RESULT or --batch FILE");
    for (const std::string& argument : positional) {
      if (argument.find('=') == std::string::npos)
        throw Refusal::usage("expected CHROM=RESULT, got '" + shown(argument) + "'");
      refuseWhereNoChromosomeName(argument);
      // Kept unsplit, since the sizes file that decides between several '=' has not been read yet.
      line.chromosomeResults.push_back(argument);
    }
    return line;
  }

  // The counterpart of the refusal in the --bigwig block: an option of the other way of running is
  // an error rather than silently ignored.
  refuseWith(given, {"--sizes", "--bin-size"}, "a track of one result file (they are --bigwig's)");
  if (given.has("--bedgraph") && given.has("--broadpeak")) throw Refusal::usage("--bedgraph and --broadpeak exclude each other");
  if (given.has("--bedgraph")) line.format = TrackFormat::BedGraph;
  if (given.has("--broadpeak")) line.format = TrackFormat::BroadPeak;
  line.regionFile = given.value("--probabilities");
  // Only the option is refused. A batch file with a region column still goes with --bedgraph,
  // which leaves that column unused.
  if (line.regionFile && line.format == TrackFormat::BedGraph)
    throw Refusal::usage("--probabilities does not go with --bedgraph (it ranks regions)");
  line.trackName = given.value("--trackline");
  if (line.trackName && !isTrackName(*line.trackName))
    throw Refusal::usage("--trackline NAME holds a double quote or a control character: '" + shown(*line.trackName) + "'");
  line.outputFile = given.value("--output");
  line.batchFile = BatchOption::given(given);
  if (line.batchFile) {
    if (line.regionFile) throw Refusal::usage("--probabilities does not go with --batch (the region files are its third column)");
    // The chromosomes and result files come from the batch file, so BINSIZE is the only argument
    // left to give, and it holds for every line of the file.
    if (positional.size() != 1)
      throw Refusal::usage("expected BINSIZE after --batch FILE, got " + std::to_string(positional.size()) + " arguments");
    line.binSize = binSizeArgument(positional[0]);
    return line;
  }
  // RESULT alone: the region file of the same run names the chromosome and
  // gives the bin size (its regions against the result file's runs).
  if (positional.size() == 1 && line.regionFile) {
    // chromosome stays empty and binSize 0 on this path; placeFromRegionFile tells trackText to
    // work them out before use. This case must be tested before the general one-argument refusal
    // below.
    line.resultFile = positional[0];
    line.placeFromRegionFile = true;
    return line;
  }
  if (positional.size() == 1)
    throw Refusal::usage("expected RESULT CHROM BINSIZE, or RESULT with --probabilities REGIONS, got 1 argument");
  // Catches none, two or more than three arguments. RESULT CHROM without BINSIZE is refused even
  // with --probabilities: the region file supplies both values or neither.
  if (positional.size() != 3)
    throw Refusal::usage("expected RESULT CHROM BINSIZE, got " + std::to_string(positional.size()) + " arguments");
  line.resultFile = positional[0];
  line.chromosome = positional[1];
  if (const char* problem = chromosomeNameProblem(line.chromosome))
    throw Refusal::usage("chromosome name '" + shown(line.chromosome) + "' " + problem);
  line.binSize = binSizeArgument(positional[2]);
  return line;
}

void requireOutputOfItsOwn(const RegionsCommandLine& line, const std::vector<ChromosomeRun>& runs) {
  // Both branches are members of line of the same type, so the reference binds to the member
  // itself and no copy is made.
  const std::optional<std::string>& output = line.bigWigFile ? line.bigWigFile : line.outputFile;
  // Standard output has no name to compare, so there is nothing to check.
  if (!output) return;
  RunFileSet files;
  if (line.batchFile) files.input({*line.batchFile, "batch file"});
  if (line.bigWigFile) files.input({line.sizesFile, "sizes file"});
  // Empty in batch and bigWig runs, whose result files are named in runs instead.
  if (!line.resultFile.empty()) files.input({line.resultFile, "result file"});
  if (line.regionFile) files.input({*line.regionFile, "region file"});
  // Region files of a batch are registered even where the format leaves them unread, so a bedGraph
  // or bigWig run cannot overwrite one either. The chromosome in each label tells the user which
  // line clashes.
  for (const ChromosomeRun& run : runs) {
    files.input({run.resultFile, "result file of " + shown(run.chromosome)});
    if (run.regionFile) files.input({*run.regionFile, "region file of " + shown(run.chromosome)});
  }
  // The output goes in last, once every input is registered, so that it is compared with all of
  // them.
  const std::optional<RunFileSet::Clash> clash = files.output({*output, line.bigWigFile ? "bigWig file" : "output file"});
  if (clash) throw Refusal::about(*output, clashWords(*clash, false));
}

}  // namespace tessel
