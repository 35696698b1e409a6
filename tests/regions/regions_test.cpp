// tesselregions end to end: result files in, BED or bedGraph and exit status out.
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The path of the program comes from a macro that the build defines. Most tests hand it to runIn
// directly. The tests that need a shell pass it as the operand after the script, where the shell
// sees it as $0.
const std::string Regions = TESSELREGIONS_PROGRAM;

// {file} in args and expected stands for the result file, {dir} for the folder.
struct Case {
  // Becomes the last part of the test's name through the lambda of INSTANTIATE_TEST_SUITE_P, so it
  // must be unique in the table and hold only letters, digits and underscores, or GoogleTest
  // refuses the suite.
  std::string name;
  // Written byte for byte to counts.result before the run. An empty string therefore means an
  // empty file, not an absent one; a row that wants an absent file names {dir}/missing instead.
  std::string result;
  // Each element is one argument as the program receives it: no shell splits it, so blanks, tabs,
  // line feeds and an empty string arrive as they stand.
  std::vector<std::string> args;
  // The whole text of one stream, compared for equality: standard output where status is 0,
  // standard error otherwise. The other stream must then be empty, so a row needs no field for it.
  std::string expected;
  // Besides being the expected exit status, it picks the stream that expected describes.
  int status;
};

// At bin size 10 this gives three regions, ended in two different ways: bin 1 is listed in state
// 0, and bin 4 is not listed at all. Bins 2 and 3 join into 20-40, with score 1000 x (0.8 + 0.6) /
// 2 = 700 and mean value (4 + 3) / 2 = 3.5. It must stay defined above Cases, which copies it
// while the file's globals are initialized in order.
const std::string ThreeRuns =
    "0\t1\t0.9\t5\n"
    "1\t0\t0.2\t1\n"
    "2\t1\t0.8\t4\n"
    "3\t1\t0.6\t3\n"
    "5\t1\t0.4\t2\n";

// The expected refusal of a bad result line, with lines counted from 1. The {file} mark stays in
// the text because the folder is not known when the table is built; the test fills it in.
std::string malformed(int line, const std::string& problem) {
  return "tesselregions: {file}:" + std::to_string(line) + ": " + problem + "\n";
}

// The numbers follow from bin x size and (bin + 1) x size: bin 2147483647 at size 2147483647
// starts at 4611686014132420609, which needs 64 bits. Scores are 1000 x the mean probability,
// rounded: 0.0625 gives 62.5 and so 63, 0.0105797 gives 10.58 and so 11. Literals such as "\xbf"
// "3" are split because a hexadecimal escape would otherwise take the following digit into itself,
// and the xz row states its length of 7 because its bytes include a NUL, at which a plain C string
// would end.
const std::vector<Case> Cases = {
    // BED: runs, their numbering, scores and coordinates.
    {"OneRunMeanScore", "10\t1\t0.5\t3\n11\t1\t1\t4\n12\t1\t0.75\t2\n", {"{file}", "chr1", "100"},
     "chr1\t1000\t1300\tfg1\t750\t.\n", 0},
    {"StateZeroAndGapsEndRuns", ThreeRuns, {"{file}", "chr2", "10"},
     "chr2\t0\t10\tfg1\t900\t.\nchr2\t20\t40\tfg2\t700\t.\nchr2\t50\t60\tfg3\t400\t.\n", 0},
    {"ScoreRoundsHalvesUp", "7\t1\t0.0625\t1\n", {"{file}", "chr1", "1"}, "chr1\t7\t8\tfg1\t63\t.\n", 0},
    {"ScoreRoundsNotTruncates", "7\t1\t0.0105797\t1\n", {"{file}", "chr1", "1"}, "chr1\t7\t8\tfg1\t11\t.\n", 0},
    {"ProbabilityOneScores1000", "4\t1\t1\t9\n5\t1\t1\t9\n", {"{file}", "chrX", "200"},
     "chrX\t800\t1200\tfg1\t1000\t.\n", 0},
    {"CoordinatesBeyond32Bits", "2147483647\t1\t0.5\t1\n", {"{file}", "chr1", "2147483647"},
     "chr1\t4611686014132420609\t4611686016279904256\tfg1\t500\t.\n", 0},
    {"BinSizeReadLikeAtoi", "1\t1\t0.5\t1\n", {"{file}", "chr1", " 25bp"}, "chr1\t25\t50\tfg1\t500\t.\n", 0},
    {"NegativeValuesAccepted", "3\t1\t0.5\t-7\n", {"{file}", "chr1", "10"}, "chr1\t30\t40\tfg1\t500\t.\n", 0},
    {"LastLineWithoutLineFeed", "3\t1\t0.5\t1\n4\t1\t0.5\t1", {"{file}", "chr1", "10"},
     "chr1\t30\t50\tfg1\t500\t.\n", 0},
    {"StateZeroOnlyGivesNothing", "3\t0\t0.5\t1\n", {"{file}", "chr1", "10"}, "", 0},
    {"EmptyFileGivesNothing", "", {"{file}", "chr1", "10"}, "", 0},
    {"BedTrackLine", "3\t1\t0.5\t1\n", {"{file}", "chr1", "10", "--trackline", "my run"},
     "track name=\"my run\"\nchr1\t30\t40\tfg1\t500\t.\n", 0},
    {"TrackLineOnEmptyFile", "", {"{file}", "chr1", "10", "--trackline", "none"}, "track name=\"none\"\n", 0},
    // bedGraph: every listed bin, the probability as written.
    {"BedGraphEveryListedBin", ThreeRuns, {"{file}", "chr2", "10", "--bedgraph"},
     "chr2\t0\t10\t0.9\nchr2\t10\t20\t0.2\nchr2\t20\t30\t0.8\nchr2\t30\t40\t0.6\nchr2\t50\t60\t0.4\n", 0},
    {"BedGraphKeepsProbabilityText", "0\t0\t1.0\t1\n1\t1\t5e-01\t1\n", {"{file}", "chr1", "10", "--bedgraph"},
     "chr1\t0\t10\t1.0\nchr1\t10\t20\t5e-01\n", 0},
    {"BedGraphTrackLine", "0\t0\t0.5\t1\n", {"--trackline", "p", "{file}", "chr1", "10", "--bedgraph"},
     "track name=\"p\" type=bedGraph\nchr1\t0\t10\t0.5\n", 0},
    {"OptionsBeforeArguments", "0\t0\t0.5\t1\n", {"--bedgraph", "{file}", "chr1", "10"}, "chr1\t0\t10\t0.5\n", 0},
    // broadPeak: the BED fields, the mean bin value, -1 for the p-value and q-value.
    {"BroadPeakMeanValueOfEachRun", ThreeRuns, {"{file}", "chr2", "10", "--broadpeak"},
     "chr2\t0\t10\tfg1\t900\t.\t5\t-1\t-1\nchr2\t20\t40\tfg2\t700\t.\t3.5\t-1\t-1\n"
     "chr2\t50\t60\tfg3\t400\t.\t2\t-1\t-1\n", 0},
    {"BroadPeakMeanInSixDigits", "0\t1\t0.5\t1\n1\t1\t0.5\t1\n2\t1\t0.5\t3\n", {"{file}", "chr1", "10", "--broadpeak"},
     "chr1\t0\t30\tfg1\t500\t.\t1.66667\t-1\t-1\n", 0},
    {"BroadPeakNegativeDifferences", "0\t1\t0.5\t-3\n1\t1\t0.5\t-4\n", {"{file}", "chr1", "10", "--broadpeak"},
     "chr1\t0\t20\tfg1\t500\t.\t-3.5\t-1\t-1\n", 0},
    {"BroadPeakMeanOfLargeValues", "0\t1\t1\t2147483647\n1\t1\t1\t2147483647\n", {"{file}", "chr1", "10", "--broadpeak"},
     "chr1\t0\t20\tfg1\t1000\t.\t2.14748e+09\t-1\t-1\n", 0},
    {"BroadPeakTrackLine", "", {"{file}", "chr1", "10", "--broadpeak", "--trackline", "peaks"},
     "track name=\"peaks\" type=broadPeak\n", 0},
    // -- ends the options: what follows is positional, even when it looks like an option.
    {"DoubleDashBeforeArguments", "0\t1\t0.5\t1\n", {"--bedgraph", "--", "{file}", "chr1", "10"}, "chr1\t0\t10\t0.5\n", 0},
    {"DoubleDashKeepsNamesThatLookLikeOptions", "0\t1\t0.5\t1\n", {"{file}", "--", "--bedgraph", "10"},
     "--bedgraph\t0\t10\tfg1\t500\t.\n", 0},
    {"SecondDoubleDashIsAnArgument", "0\t1\t0.5\t1\n", {"--", "{file}", "--", "10"}, "--\t0\t10\tfg1\t500\t.\n", 0},
    {"OptionAfterDoubleDashIsAnArgument", "", {"--", "{file}", "chr1", "10", "--bedgraph"}, "tesselregions: expected RESULT CHROM BINSIZE, got 4 arguments (see tesselregions --help)\n", 1},
    {"TrackNameTakenAsGiven", "", {"{file}", "chr1", "10", "--trackline", "--bedgraph"},
     "track name=\"--bedgraph\"\n", 0},
    // Malformed result lines: the first one is named, nothing else is written.
    {"ThreeFields", "0\t1\t0.5\t1\n1\t1\t0.5\n", {"{file}", "chr1", "10"}, malformed(2, "not four tab-separated fields"), 1},
    {"FiveFields", "0\t1\t0.5\t1\t9\n", {"{file}", "chr1", "10"}, malformed(1, "not four tab-separated fields"), 1},
    {"BlanksForTabs", "0 1 0.5 1\n", {"{file}", "chr1", "10"}, malformed(1, "not four tab-separated fields"), 1},
    {"EmptyLine", "0\t1\t0.5\t1\n\n2\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(2, "not four tab-separated fields"), 1},
    {"DoubleTab", "0\t\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "not four tab-separated fields"), 1},
    {"BinNotInteger", "1.5\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the bin is not an integer"), 1},
    {"BinWithPlus", "+1\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the bin is not an integer"), 1},
    {"BinNegative", "-1\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the bin is negative"), 1},
    {"BinBeyond32Bits", "2147483648\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the bin is out of range"), 1},
    {"BinRepeated", "4\t1\t0.5\t1\n4\t1\t0.5\t1\n", {"{file}", "chr1", "10"},
     malformed(2, "the bin does not follow the bin before"), 1},
    {"BinDecreasing", "4\t1\t0.5\t1\n5\t1\t0.5\t1\n3\t1\t0.5\t1\n", {"{file}", "chr1", "10"},
     malformed(3, "the bin does not follow the bin before"), 1},
    {"StateTwo", "0\t2\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the state is not 0 or 1"), 1},
    {"StateWithLeadingZero", "0\t01\t0.5\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the state is not 0 or 1"), 1},
    {"ProbabilityWord", "0\t1\tabc\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the probability is not a number"), 1},
    {"ProbabilityHexadecimal", "0\t1\t0x1p-1\t1\n", {"{file}", "chr1", "10"}, malformed(1, "the probability is not a number"), 1},
    {"ProbabilityZero", "0\t1\t0\t1\n", {"{file}", "chr1", "10"},
     malformed(1, "the probability is not above 0 and at most 1"), 1},
    {"ProbabilityAboveOne", "0\t1\t1.000001\t1\n", {"{file}", "chr1", "10"},
     malformed(1, "the probability is not above 0 and at most 1"), 1},
    {"ProbabilityNotANumber", "0\t1\tnan\t1\n", {"{file}", "chr1", "10"},
     malformed(1, "the probability is not a number"), 1},
    {"ProbabilityNegative", "0\t1\t-0.5\t1\n", {"{file}", "chr1", "10"},
     malformed(1, "the probability is not above 0 and at most 1"), 1},
    {"ValueWithFraction", "0\t1\t0.5\t3.5\n", {"{file}", "chr1", "10"}, malformed(1, "the value is not an integer"), 1},
    {"ValueEmpty", "0\t1\t0.5\t\n", {"{file}", "chr1", "10"}, malformed(1, "the value is not an integer"), 1},
    {"CarriageReturn", "0\t1\t0.5\t1\r\n", {"{file}", "chr1", "10"}, malformed(1, "the value is not an integer"), 1},
    {"ValueBeyond32Bits", "0\t1\t0.5\t-2147483649\n", {"{file}", "chr1", "10"}, malformed(1, "the value is out of range"), 1},
    {"MalformedAfterManyGoodLines", "0\t1\t0.5\t1\n1\t1\t0.5\t1\n2\t1\t0.5\t1\n3\t1\t0.5\tx\n", {"{file}", "chr1", "10", "--bedgraph"},
     malformed(4, "the value is not an integer"), 1},
    // The command line.
    {"NoArguments", "", {}, "tesselregions: expected RESULT CHROM BINSIZE, got 0 arguments (see tesselregions --help)\n", 1},
    {"OneArgumentWithoutRegionFile", "", {"{file}"}, "tesselregions: expected RESULT CHROM BINSIZE, or RESULT with --probabilities REGIONS, got 1 argument (see tesselregions --help)\n", 1},
    {"TwoArguments", "", {"{file}", "chr1"}, "tesselregions: expected RESULT CHROM BINSIZE, got 2 arguments (see tesselregions --help)\n", 1},
    {"FourArguments", "", {"{file}", "chr1", "10", "extra"}, "tesselregions: expected RESULT CHROM BINSIZE, got 4 arguments (see tesselregions --help)\n", 1},
    {"UnknownOption", "", {"{file}", "chr1", "10", "--bed"}, "tesselregions: unknown option --bed (see tesselregions --help)\n", 1},
    {"TrackLineWithoutName", "", {"{file}", "chr1", "10", "--trackline"}, "tesselregions: --trackline needs a value (see tesselregions --help)\n", 1},
    {"RepeatedOption", "", {"{file}", "chr1", "10", "--bedgraph", "--bedgraph"}, "tesselregions: --bedgraph is given twice (see tesselregions --help)\n", 1},
    {"BedGraphAndBroadPeak", "", {"{file}", "chr1", "10", "--bedgraph", "--broadpeak"}, "tesselregions: --bedgraph and --broadpeak exclude each other (see tesselregions --help)\n", 1},
    {"SizesWithoutBigWig", "", {"{file}", "chr1", "10", "--sizes", "{file}"}, "tesselregions: --sizes does not go with a track of one result file (they are --bigwig's) (see tesselregions --help)\n", 1},
    {"BinSizeOptionWithoutBigWig", "", {"{file}", "chr1", "10", "--bin-size", "10"}, "tesselregions: --bin-size does not go with a track of one result file (they are --bigwig's) (see tesselregions --help)\n", 1},
    {"BigWigWithoutSizes", "", {"--bigwig", "{dir}/o.bw", "--bin-size", "10", "chr1={file}"}, "tesselregions: --bigwig needs --sizes CHROM.SIZES (see tesselregions --help)\n", 1},
    {"BigWigWithoutBinSize", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "chr1={file}"}, "tesselregions: --bigwig needs --bin-size N (see tesselregions --help)\n", 1},
    {"BigWigWithoutResults", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10"}, "tesselregions: --bigwig needs at least one CHROM=RESULT or --batch FILE (see tesselregions --help)\n", 1},
    {"BigWigWithTrackFormat", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10", "--bedgraph", "chr1={file}"}, "tesselregions: --bedgraph does not go with --bigwig (see tesselregions --help)\n", 1},
    {"BigWigWithTrackLine", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10", "--trackline", "x", "chr1={file}"}, "tesselregions: --trackline does not go with --bigwig (see tesselregions --help)\n", 1},
    {"BigWigWithoutFileName", "", {"chr1={file}", "--bigwig"}, "tesselregions: --bigwig needs a value (see tesselregions --help)\n", 1},
    {"BigWigBinSizeZero", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "0", "chr1={file}"}, "tesselregions: --bin-size must be a whole number from 1 to 2147483647, got '0' (see tesselregions --help)\n", 1},
    {"BigWigPairWithoutEquals", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10", "chr1"},
     "tesselregions: expected CHROM=RESULT, got 'chr1' (see tesselregions --help)\n", 1},
    {"BigWigChromosomeEmpty", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10", "={file}"},
     "tesselregions: chromosome name '' is empty\n", 1},
    {"BigWigChromosomeWithBlank", "", {"--bigwig", "{dir}/o.bw", "--sizes", "{file}", "--bin-size", "10", "chr 1={file}"},
     "tesselregions: chromosome name 'chr 1' holds white space or a control character\n", 1},
    {"TwoTrackLines", "", {"{file}", "chr1", "10", "--trackline", "a", "--trackline", "b"}, "tesselregions: --trackline is given twice (see tesselregions --help)\n", 1},
    {"Version", "", {"--version"}, "tesselregions 1.0.0\n", 0},
    {"BinSizeZero", "", {"{file}", "chr1", "0"}, "tesselregions: BINSIZE must be a whole number from 1 to 2147483647, got '0' (see tesselregions --help)\n", 1},
    {"BinSizeNegative", "", {"{file}", "chr1", "-200"}, "tesselregions: BINSIZE must be a whole number from 1 to 2147483647, got '-200' (see tesselregions --help)\n", 1},
    {"BinSizeWord", "", {"{file}", "chr1", "abc"}, "tesselregions: BINSIZE must be a whole number from 1 to 2147483647, got 'abc' (see tesselregions --help)\n", 1},
    {"BinSizeBeyond32Bits", "", {"{file}", "chr1", "2147483648"}, "tesselregions: BINSIZE must be a whole number from 1 to 2147483647, got '2147483648' (see tesselregions --help)\n", 1},
    {"ChromosomeEmpty", "", {"{file}", "", "10"}, "tesselregions: chromosome name '' is empty (see tesselregions --help)\n", 1},
    {"ChromosomeWithBlank", "", {"{file}", "chr 1", "10"}, "tesselregions: chromosome name 'chr 1' holds white space or a control character (see tesselregions --help)\n", 1},
    {"ChromosomeWithTab", "", {"{file}", "chr\t1", "10"}, "tesselregions: chromosome name 'chr\\t1' holds white space or a control character (see tesselregions --help)\n", 1},
    {"TrackNameWithQuote", "", {"{file}", "chr1", "10", "--trackline", "a\"b"}, "tesselregions: --trackline NAME holds a double quote or a control character: 'a\"b' (see tesselregions --help)\n", 1},
    {"TrackNameWithLineFeed", "", {"{file}", "chr1", "10", "--trackline", "a\nb"}, "tesselregions: --trackline NAME holds a double quote or a control character: 'a\\nb' (see tesselregions --help)\n", 1},
    {"ChromosomeWithEscape", "", {"{file}", "chr\x1b[2J", "10"}, "tesselregions: chromosome name 'chr\\x1b[2J' holds white space or a control character (see tesselregions --help)\n", 1},
    {"MissingFileWithLineFeedInItsName", "", {"{dir}/new\nline", "chr1", "10"},
     "tesselregions: {dir}/new\\nline: cannot be read (No such file or directory)\n", 1},
    {"ChromosomeCheckedBeforeFile", "", {"{dir}/missing", "chr 1", "10"}, "tesselregions: chromosome name 'chr 1' holds white space or a control character (see tesselregions --help)\n", 1},
    // Files of other kinds: a byte-order mark first is skipped, another compressor refused.
    {"ByteOrderMarkFirst", "\xef\xbb\xbf" "3\t1\t0.5\t1\n", {"{file}", "chr1", "10"}, "chr1\t30\t40\tfg1\t500\t.\n", 0},
    {"XzResultFile", std::string("\xfd" "7zXZ\0\x01", 7), {"{file}", "chr1", "10"},
     "tesselregions: {file}: unsupported compression (xz)\n", 1},
    // Files that cannot be read.
    {"MissingFile", "", {"{dir}/missing", "chr1", "10"}, "tesselregions: {dir}/missing: cannot be read (No such file or directory)\n", 1},
    {"Directory", "", {"{dir}", "chr1", "10"}, "tesselregions: {dir}: cannot be read (Is a directory)\n", 1},
    // An output over an input, however it is named, before anything is read.
    {"OutputIsTheResultFile", "0\t1\t0.5\t1\n", {"{file}", "chr1", "10", "-o", "{dir}/./counts.result"},
     "tesselregions: {dir}/./counts.result: the output file would replace the result file ({file})\n", 1},
    {"OutputIsTheRegionFile", "0\t1\t0.5\t1\n", {"--probabilities", "{file}", "{dir}/missing", "-o", "{file}"},
     "tesselregions: {file}: the output file would replace the region file\n", 1},
};

// Takes the text by value and returns the changed copy, so the shared table rows keep their marks
// for the next use. The same function serves the arguments and the expected text, which is what
// makes a path in a message match the path that was given.
std::string filledIn(std::string text, const TempDir& dir) {
  const std::string file = dir.file("counts.result");
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{file}", file}, {"{dir}", dir.path().string()}}) {
    // The search goes on behind the inserted value, so the loop ends even if the folder's own path
    // should contain the mark.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Holds nothing of its own: the folder is a local of the test body, so rows share no files and can
// run in any order or alone.
class RegionsCase : public testing::TestWithParam<Case> {};

// One table row is one run in a new folder: the result file is written, the marks in the arguments
// are replaced, the program runs, and both streams and the status are compared.
TEST_P(RegionsCase, PrintsAndExits) {
  const Case& c = GetParam();
  TempDir dir;
  // Written for every row, also for those whose arguments are refused before any file is opened,
  // so that such a refusal cannot be mistaken for an unreadable file.
  writeFile(dir.file("counts.result"), c.result);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(filledIn(arg, dir));
  const Outcome outcome = runIn(dir, Regions, args);
  // Data and answers to --help and --version on standard output, refusals on
  // standard error, never both.
  const bool refused = c.status != 0;
  // On success expected is the output and standard error must be empty; on refusal the two change
  // places. A run that printed some good lines before refusing a later one would fail the next
  // check.
  EXPECT_EQ(refused ? outcome.err : outcome.out, filledIn(c.expected, dir));
  EXPECT_EQ(refused ? outcome.out : outcome.err, "");
  EXPECT_EQ(outcome.status, c.status);
}

// ValuesIn makes one test of each row, and the lambda names it after the row, so a single case can
// be picked with a filter instead of by its index, which shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Table, RegionsCase, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// --help answers with the usage text wherever it stands before "--": the one
// the program gives, each option with what it does.
TEST(RegionsHelp, AnsweredWhereverItStandsBeforeTheEndOfTheOptions) {
  // The folder stays empty throughout, so every file name given below is one that does not exist.
  TempDir dir;
  const Outcome help = runIn(dir, Regions, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: tesselregions RESULT CHROM BINSIZE ")) << help.out;
  // Each entry must stand in the text as a tab, the option with its value's name, and a colon, so
  // an option that is only mentioned in the usage line does not count as described.
  for (const char* option : {"--bedgraph", "--broadpeak", "--probabilities REGIONS", "--trackline NAME",
                             "-o, --output FILE", "--batch FILE", "--bigwig OUT.bw", "--sizes CHROM.SIZES", "--bin-size N"})
    EXPECT_NE(help.out.find("\t" + std::string(option) + ": "), std::string::npos) << option;
  // missing.result does not exist, yet the status is 0: help is answered before the result file is
  // opened.
  const Outcome among = runIn(dir, Regions, {"missing.result", "chr1", "10", "--help"});
  EXPECT_EQ(among.out, help.out);
  EXPECT_EQ(among.status, 0);
  // An answer comes before any refusal of the line; --help takes no value.
  const Outcome afterRefusals = runIn(dir, Regions, {"--bogus", "-o", "a", "-o", "b", "--help"});
  // This command line has two faults, an unknown option and -o given twice, and the answer is
  // still the plain help text.
  EXPECT_EQ(afterRefusals.out, help.out);
  EXPECT_EQ(afterRefusals.status, 0);
  const Outcome valued = runIn(dir, Regions, {"--help=x"});
  EXPECT_EQ(valued.err, "tesselregions: --help takes no value (see tesselregions --help)\n");
  EXPECT_EQ(valued.status, 1);
  // Behind "--" the word is the first positional argument, RESULT. The refusal about a file of
  // that name shows that it was taken as one.
  const Outcome ended = runIn(dir, Regions, {"--", "--help", "chr1", "10"});
  EXPECT_EQ(ended.err, "tesselregions: --help: cannot be read (No such file or directory)\n");
  EXPECT_EQ(ended.status, 1);
}

// With the region file of the same run, the regions are the region file's:
// each region whole, the bins the result file leaves out (a probability of
// 0.01 or below, in state 1 of the path) included, so that a region is never
// cut where such a bin lies. Its P ranks it: the broadPeak's pValue is
// -log10(1 - P) (from the tenth column at full precision where the file has
// it), its qValue -log10 of the mean 1 - P of the regions at least as
// probable, the score min(1000, round(10 pValue)), for BED and broadPeak
// alike, and the signal the region file's mean value of all its bins.
TEST(RegionsProbabilities, RanksFromTheRegionFile) {
  // In state 1 are bins 1 and 2, 4, 6, 8 and 9, which at bin size 10 are the places 10-30, 40-50,
  // 60-70 and 80-100. The region files of the first two cases have exactly these regions; those of
  // the third are wider and also take in bins that are not listed.
  const std::string result = "1\t1\t0.9\t5\n2\t1\t0.8\t4\n4\t1\t0.6\t3\n6\t1\t1\t2\n8\t1\t0.5\t2\n9\t1\t0.5\t2\n";
  // The score the writer gives the 1 - P of the tenth column; 500 where there is none.
  const auto region = [](const std::string& start, const std::string& end, const std::string& p,
                         const std::string& complement = "", const std::string& mean = "2",
                         const std::string& score = "500") {
    // Columns seven to nine are P, a fixed 0.5 and the mean value. The tenth, 1 - P, is written
    // only when complement is given, so one helper makes both the nine-column and the ten-column
    // form.
    return "chr1\t" + start + "\t" + end + "\tfg1\t" + score + "\t.\t" + p + "\t0.5\t" + mean +
           (complement.empty() ? "" : "\t" + complement) + "\n";
  };
  // In the second case two regions show the same P of 0.999999, but their tenth columns are 1e-09
  // and 1e-12, so they must rank apart, with pValue 9 and 12. For the second of them the qValue is
  // -log10((1e-12 + 0) / 2) = 12.301.
  const struct {
    std::string name;
    std::string regions;
    // For the first case, P 0.5 gives pValue -log10(0.5) = 0.30103 and score 3. Its qValue
    // averages 1 - P over the regions at least as probable: (0.5 + 0.000001 + 0) / 3 is 0.166667,
    // whose -log10 is 0.77815. P 1 leaves 1 - P at 0, whose logarithm is infinite, and is given as
    // 300. P 1.5e-400 is too small for a double and counts as 0, so its pValue and score are 0.
    std::string ranks;  // start, end, signal, score, pValue and qValue of each region, one a line
  } cases[] = {
      {"EachKindOfP", region("10", "30", "0.5") + region("40", "50", "0.999999") + region("60", "70", "1") +
                          region("80", "100", "1.5e-400"),
       "10 30 2 3 0.30103 0.77815\n40 50 2 60 6 6.30103\n60 70 2 1000 300 300\n80 100 2 0 0 0.425968\n"},
      {"FullPrecisionOfOneMinusP", region("10", "30", "0.999999", "1e-09", "2", "90") +
                                       region("40", "50", "0.999999", "1e-12", "2", "120") +
                                       region("60", "70", "1", "0", "2", "1000") + region("80", "100", "0.5", "0.5", "2", "3"),
       "10 30 2 90 9 9.47669\n40 50 2 120 12 12.301\n60 70 2 1000 300 300\n80 100 2 3 0.30103 0.90309\n"},
      // Bins 0, 3, 5, 7, 10 and 11 are not listed: each region holds some of
      // them, at an edge or inside, and stays one line with the mean value of
      // all its bins.
      {"BinsTheResultFileLeavesOut", region("0", "50", "0.9", "0.1", "2.6", "10") +
                                         region("50", "70", "0.99", "0.01", "1", "20") +
                                         region("70", "120", "0.5", "0.5", "-0.25", "3"),
       "0 50 2.6 10 1 1.25964\n50 70 1 20 2 2\n70 120 -0.25 3 0.30103 0.691791\n"},
  };
  // Each case runs twice over the same two files, as broadPeak and as BED. The first output is
  // held to the expected numbers, the second to the first.
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("r.result"), result);
    writeFile(dir.file("regions"), c.regions);
    const Outcome peaks = runIn(dir, Regions, {"r.result", "chr1", "10", "--broadpeak", "--probabilities", "regions"});
    const Outcome bed = runIn(dir, Regions, {"r.result", "chr1", "10", "--probabilities", "regions"});
    EXPECT_EQ(peaks.status, 0) << c.name << peaks.err;
    // Splits at tabs with std::getline, which reports no empty field after a trailing tab; a line
    // that lost its last value would therefore come out one field short and fail the count of 9
    // below.
    const auto fieldsOf = [](const std::string& line) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      return fields;
    };
    std::string ranks, bedFields, peakFields;
    std::istringstream peakLines(peaks.out), bedLines(bed.out);
    for (std::string line; std::getline(peakLines, line);) {
      const std::vector<std::string> fields = fieldsOf(line);
      // An assertion and not an expectation, since the next line indexes up to fields[8].
      ASSERT_EQ(fields.size(), 9u) << line;
      // The order differs from the file's columns: the signal, seventh in broadPeak, is put before
      // the score, which is fifth, to match the layout of ranks.
      ranks += fields[1] + " " + fields[2] + " " + fields[6] + " " + fields[4] + " " + fields[7] + " " + fields[8] + "\n";
      // Keeps the six columns that BED shares. The first tab followed by a dot is the strand
      // column, because chromosome, coordinates, name and score do not begin with a dot; the cut
      // is at the next tab after it. From "chr1, 10, 30, fg1, 3, ., 2, ..." this leaves everything
      // up to the dot.
      peakFields += line.substr(0, line.find("\t", line.find("\t.") + 1)) + "\n";
    }
    for (std::string line; std::getline(bedLines, line);) bedFields += line + "\n";
    EXPECT_EQ(ranks, c.ranks) << c.name;
    // Proves that the BED score, too, is made from P in the region file and not from the mean
    // probability of the result file: the region 10-30 would otherwise score 850, from 0.9 and
    // 0.8, instead of 3.
    EXPECT_EQ(bedFields, peakFields) << c.name;
  }
}

// Every case must end with status 1 and nothing on standard output, so a fault found late, such as
// one in the second region, may not leave a partial track behind.
TEST(RegionsProbabilities, Refusals) {
  const struct {
    std::string name;
    std::string regions;
    std::vector<std::string> options;
    // The complete text of standard error. A fault of the region file alone names its line; a
    // disagreement between the two files names both files, the bin size and the bin or region at
    // which they part.
    std::string err;
  } cases[] = {
      {"EightFields", "chr1\t10\t20\tfg1\t500\t.\t0.5\t0.5\n", {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions:1: not ten (or nine) tab-separated fields\n"},
      {"PAboveOne", "chr1\t10\t20\tfg1\t500\t.\t1.5\t0.5\t1\n", {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions:1: P is not from 0 to 1\n"},
      {"RegionsOutOfOrder", "chr1\t30\t40\tfg1\t500\t.\t0.5\t0.5\t1\nchr1\t10\t20\tfg2\t500\t.\t0.5\t0.5\t1\n",
       {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions:2: the region does not follow the region before\n"},
      {"MissingFile", "", {"--broadpeak", "--probabilities", "missing"}, "tesselregions: missing: cannot be read (No such file or directory)\n"},
      // The file must be of the track's chromosome, and its P, 1 - P and score agree.
      {"AnotherChromosome", "chr2\t10\t20\tfg1\t3\t.\t0.5\t0.5\t1\t0.5\n", {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions:1: chromosome chr2 is not the track's chromosome chr1\n"},
      {"PAndOneMinusPDisagree", "chr1\t10\t20\tfg1\t0\t.\t0.5\t0.5\t1\t0.9\n", {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions:1: P and 1 - P do not sum to 1\n"},
      {"ScoreOfAnother1MinusP", "chr1\t10\t20\tfg1\t500\t.\t0.5\t0.5\t1\t0.5\n", {"--probabilities", "regions"},
       "tesselregions: regions:1: the score is not min(1000, round(10 x -log10(1 - P)))\n"},
      {"NotWithBedGraph", "", {"--bedgraph", "--probabilities", "regions"},
       "tesselregions: --probabilities does not go with --bedgraph (it ranks regions) (see tesselregions --help)\n"},
      // A region file of another run: the regions and the listed bins disagree.
      {"ListedForegroundInNoRegion", "chr1\t20\t30\tfg1\t500\t.\t0.5\t0.5\t1\n", {"--broadpeak", "--probabilities", "regions"},
       "tesselregions: regions and r.result are not of one run at bin size 10: bin 1, in state 1, lies in no region\n"},
      {"NoRegionsBesideListedForeground", "", {"--probabilities", "regions"},
       "tesselregions: regions and r.result are not of one run at bin size 10: bin 1, in state 1, lies in no region\n"},
      {"ListedBackgroundInARegion", "chr1\t0\t30\tfg1\t500\t.\t0.5\t0.5\t1\n", {"--probabilities", "regions"},
       "tesselregions: regions and r.result are not of one run at bin size 10: bin 2, in state 0, lies in a region\n"},
      {"RegionOffTheGrid", "chr1\t10\t25\tfg1\t500\t.\t0.5\t0.5\t1\n", {"--probabilities", "regions"},
       "tesselregions: regions and r.result are not of one run at bin size 10: region 10-25 is not on its grid\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // At bin size 10 bin 1 is 10-20 in state 1 and bin 2 is 20-30 in state 0. A region 20-30
    // therefore leaves bin 1 uncovered, a region 0-30 wrongly covers bin 2, and 10-25 ends between
    // two bins.
    writeFile(dir.file("r.result"), "1\t1\t0.9\t5\n2\t0\t0.3\t1\n");
    // Written in each case; the case that wants an absent region file names "missing" on its
    // command line instead.
    writeFile(dir.file("regions"), c.regions);
    std::vector<std::string> args = {"r.result", "chr1", "10"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome run = runIn(dir, Regions, args);
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

// RESULT alone: the chromosome and the bin size come from the region file of
// the same run, and every track is the one of the explicit form.
TEST(RegionsProbabilities, ChromosomeAndBinSizeFromTheRegionFile) {
  // The fixed columns agree with each other: 0.9 and 0.1 sum to 1, and the score is 10 x
  // -log10(0.1) = 10. The program checks both for a line with a tenth column, so changing one
  // number here means changing the others.
  const auto region = [](const std::string& chrom, int start, int end) {
    return chrom + "\t" + std::to_string(start) + "\t" + std::to_string(end) + "\tfg1\t10\t.\t0.9\t0.5\t2\t0.1\n";
  };
  // The size is found from regions and listed bins together. In the second case 800-1400 at 200 is
  // bins 4 to 6 with bin 5 not listed, 2000-2200 is bin 10, not listed at all, and 2400-2800 is
  // bins 12 and 13 with only 12 listed. In the third, 0-400 would also fit size 100, but as bins 0
  // to 3, of which only 0 and 1 are listed.
  const struct {
    std::string name;
    std::string result;
    std::string regions;
    // What the program has to find out by itself when only RESULT is given; the comparison run
    // states them.
    std::string chrom, binSize;  // of the explicit form
  } cases[] = {
      {"EachRegionOneRun", ThreeRuns, region("chr2", 0, 10) + region("chr2", 20, 40) + region("chr2", 50, 60), "chr2", "10"},
      // A sampled path's state-1 bins whose probability the result file leaves
      // out: a region of none of its bins listed, one split in two runs.
      {"RegionsNotAllListed", "3\t0\t0.2\t0\n4\t1\t0.9\t5\n6\t1\t0.8\t4\n9\t0\t0.2\t0\n12\t1\t0.7\t3\n",
       region("chrX", 800, 1400) + region("chrX", 2000, 2200) + region("chrX", 2400, 2800), "chrX", "200"},
      // A region of bins 0 and 1 fits bin sizes 200, 100, 50, ...: at 200 it is exactly the run.
      {"TheSizeAtWhichRegionsAreRuns", "0\t1\t0.9\t5\n1\t1\t0.9\t5\n", region("chr1", 0, 400), "chr1", "200"},
      {"NamesThatLookLikeOptions", "1\t1\t0.9\t5\n", region("--chr", 7, 14), "--chr", "7"},
  };
  for (const auto& c : cases) {
    // Three kinds of output: BED, broadPeak, and BED with a track line into a file. Only the last
    // has more than one option word, which is how the code below knows to read the file "track"
    // instead of standard output.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {}, {"--broadpeak"}, {"--trackline", "mine", "-o", "track"}}) {
      TempDir dir;
      writeFile(dir.file("r.result"), c.result);
      writeFile(dir.file("regions"), c.regions);
      // Both command lines get the same options in front of "--"; explicitForm takes them from
      // given without its last two words, "--" and "r.result". The "--" is needed for the case
      // whose chromosome is called --chr, which would otherwise be read as an option.
      std::vector<std::string> given = {"--probabilities", "regions"}, explicitForm = {"--", "r.result", c.chrom, c.binSize};
      given.insert(given.end(), options.begin(), options.end());
      given.insert(given.end(), {"--", "r.result"});
      explicitForm.insert(explicitForm.begin(), given.begin(), given.end() - 2);
      const Outcome inferred = runIn(dir, Regions, given);
      // Has to be read before the second run, which writes to the same file name and would replace
      // it.
      const std::string inferredTrack = options.size() > 1 ? readFile(dir.file("track")) : inferred.out;
      const Outcome stated = runIn(dir, Regions, explicitForm);
      const std::string statedTrack = options.size() > 1 ? readFile(dir.file("track")) : stated.out;
      EXPECT_EQ(inferred.status, 0) << c.name << inferred.err;
      EXPECT_EQ(stated.status, 0) << c.name << stated.err;
      // Two empty outputs would be equal as well; this keeps the comparison below from passing
      // when neither run wrote anything.
      EXPECT_NE(statedTrack, "") << c.name;
      EXPECT_EQ(inferredTrack, statedTrack) << c.name << " " << testing::PrintToString(options);
    }
  }
}

// These are the cases in which RESULT alone does not settle one chromosome and one bin size. The
// program must refuse and ask for the explicit form; it may not choose one of several candidates.
TEST(RegionsProbabilities, RefusedWhereTheRegionFileGivesNoPlace) {
  // Nine columns, without 1 - P. The score of 500 does not belong to P 0.9, which is accepted in
  // this form since the score is compared only where the tenth column is present.
  const auto region = [](const std::string& chrom, int start, int end) {
    return chrom + "\t" + std::to_string(start) + "\t" + std::to_string(end) + "\tfg1\t500\t.\t0.9\t0.5\t2\n";
  };
  // The advice at the end of the refusals that the explicit form would settle. A bad chromosome
  // name and a malformed line are faults in any form, so their messages come without it.
  const std::string tail = " (give RESULT CHROM BINSIZE)\n";
  // Possible sizes must divide every start and end. For 100-200 the largest is 100, and bin 0 then
  // ends at 100 at the latest, before the region. For 0-20 bin 0 starts inside the region at any
  // size, but is in state 0. With no listed bin nothing tells the divisors of 400 apart, and the
  // message names the two smallest, 1 and 2.
  const struct {
    std::string name;
    std::string result;
    std::string regions;
    std::string err;
  } cases[] = {
      {"NoRegions", "1\t1\t0.9\t5\n", "", "tesselregions: regions: no regions to take the chromosome and bin size from" + tail},
      {"TwoChromosomes", "1\t1\t0.9\t5\n3\t1\t0.9\t5\n", region("chr1", 10, 20) + region("chr2", 30, 40),
       "tesselregions: regions:2: chromosome chr2 is not chr1 of line 1" + tail},
      {"ChromosomeNameWithBlank", "1\t1\t0.9\t5\n", region("chr 1", 10, 20),
       "tesselregions: regions:1: chromosome name 'chr 1' holds white space or a control character\n"},
      // Bin 0 in state 1 lies before the region at every size of its grid.
      {"NoSizeFits", "0\t1\t0.9\t5\n", region("chr1", 100, 200),
       "tesselregions: regions and r.result agree at no bin size: not the region file and result file of one run" + tail},
      {"StateZeroInsideTheRegion", "0\t0\t0.2\t1\n", region("chr1", 0, 20),
       "tesselregions: regions and r.result agree at no bin size: not the region file and result file of one run" + tail},
      // No listed bin: every size of the grid fits alike.
      {"SeveralSizesFit", "", region("chr1", 400, 800),
       "tesselregions: regions and r.result agree at bin sizes 1 and 2 alike" + tail},
      {"MalformedRegionFile", "1\t1\t0.9\t5\n", "chr1\t10\n",
       "tesselregions: regions:1: not ten (or nine) tab-separated fields\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("r.result"), c.result);
    writeFile(dir.file("regions"), c.regions);
    // Here RESULT stands in front of the options, while the test above puts it behind "--"; both
    // places are allowed.
    const Outcome run = runIn(dir, Regions, {"r.result", "--broadpeak", "--probabilities", "regions"});
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

// A track that standard output cannot take is refused; the usage text, once
// answered, ends the run with 31 (lost lines, no file involved).
TEST(RegionsOutput, FullStandardOutputIsSaidOnStandardError) {
  // The arguments are one string because they are pasted into a shell command; the words may hold
  // nothing that the shell would treat specially.
  const struct {
    std::string arguments;
    int status;
    std::string err;
  } cases[] = {
      {"counts.result chr1 10", 1, "tesselregions: unable to write standard output\n"},
      {"--help", 31, "tesselregions: standard output could not be written (No space left on device)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("counts.result"), "0\t1\t0.5\t1\n");
    // Writes to /dev/full fail with "No space left on device" on Linux. The shell is there only to
    // redirect; exec replaces it by the program, so the status seen is the program's own.
    const Outcome outcome = runIn(dir, "/bin/sh", {"-c", "exec \"$0\" " + c.arguments + " >/dev/full", Regions});
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
}

// Under a file size limit the output stops part-way: said on standard error,
// status 1, never a death by SIGXFSZ.
TEST(RegionsOutput, OutputBeyondTheFileSizeLimitIsRefusedOnStandardError) {
  // The track is longer than the limit set below, so the write must fail after some of it has been
  // accepted. This differs from /dev/full, where nothing is.
  TempDir dir;
  std::string result;
  // Only even bins, so that no two touch: neighbouring bins would join into one region and the
  // output would shrink from 50 lines to one, far below the limit.
  for (int bin = 0; bin < 100; bin += 2) result += std::to_string(bin) + "\t1\t0.5\t1\n";
  writeFile(dir.file("counts.result"), result);  // 50 BED lines, 1.2 kB
  // The limit is one block, 512 or 1024 bytes depending on the shell, and the track is larger than
  // either. Crossing it raises SIGXFSZ, whose default action kills the process, so a status of 1
  // with a message means the signal did not end the run.
  const Outcome outcome =
      runIn(dir, "/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" counts.result chr1 10 >out.bed", Regions});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "tesselregions: unable to write standard output\n");
}

// -o FILE: the same text as on standard output, in a file written whole: a
// refusal or a file size limit leaves the earlier file as it was and nothing
// else behind.
TEST(RegionsOutput, OutputFileIsWrittenWholeOrLeftAsItWas) {
  TempDir dir;
  std::string result;
  for (int bin = 0; bin < 100; bin += 2) result += std::to_string(bin) + "\t1\t0.5\t1\n";
  writeFile(dir.file("counts.result"), result);
  // Fifty good lines and then a bad one, so the refusal comes when there already is output that
  // could have been written.
  writeFile(dir.file("bad.result"), result + "x\n");
  const Outcome printed = runIn(dir, Regions, {"counts.result", "chr1", "10", "--broadpeak"});
  // This run creates out.bed as a broadPeak. The failing runs below ask for BED under the same
  // name, so had either of them replaced even part of the file, its content would no longer equal
  // printed.out.
  const Outcome written = runIn(dir, Regions, {"counts.result", "chr1", "10", "--broadpeak", "-o", "out.bed"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(readFile(dir.file("out.bed")), printed.out);
  // Counts the names in the folder, which reveals a temporary file left behind by a failed run,
  // whatever it is called.
  const auto entries = [&dir] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  };
  // Counted after out.bed exists, so the runs that follow may neither add a name nor take one
  // away.
  const size_t before = entries();
  // Uses the long spelling with "=", so that form is exercised as well as "-o FILE".
  const Outcome refused = runIn(dir, Regions, {"bad.result", "chr1", "10", "--output=out.bed"});
  EXPECT_EQ(refused.status, 1);
  const Outcome limited =
      runIn(dir, "/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" counts.result chr1 10 -o out.bed", Regions});
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find("out.bed: cannot be written"), std::string::npos) << limited.err;
  // Checked after both failures, the refused input and the file size limit; each of them has to
  // leave the earlier track in place.
  EXPECT_EQ(readFile(dir.file("out.bed")), printed.out);
  EXPECT_EQ(entries(), before);
}

// --batch: each chromosome's lines are the ones of its own run in the
// explicit form (with --probabilities where the line names a region file),
// one after another in the file's order, the track line once before them;
// the bigWig of a batch file is the bigWig of its CHROM=RESULT pairs.
TEST(RegionsBatch, EachChromosomeIsTheTrackOfItsOwnRun) {
  // The expected text is not written out but gathered from single runs of the same program, so
  // this test fixes how a batch joins tracks; what a track contains is fixed by the table and the
  // tests above.
  TempDir dir;
  writeFile(dir.file("b.result"), ThreeRuns);
  writeFile(dir.file("a.result"), "4\t1\t0.9\t5\n5\t1\t0.3\t1\n9\t1\t0.6\t2\n");
  // The regions cover bins 4 and 5 and bin 9 at size 10, which are the state-1 bins of a.result.
  // The scores fit the tenth column: 0.01 gives 20 and 0.5 gives 3.
  writeFile(dir.file("a.regions"), "chrA\t40\t60\tfg1\t20\t.\t0.99\t0.6\t2\t0.01\nchrA\t90\t100\tfg2\t3\t.\t0.5\t0.6\t1\t0.5\n");
  // An empty result file is valid and adds no lines; the batch has to pass over chr_c without an
  // error.
  writeFile(dir.file("c.result"), "");
  // Not in name order, a comment, a blank line and a carriage return kept apart.
  writeFile(dir.file("batch"), "# chromosome, result, regions\nchrB\tb.result\n\nchrA\ta.result\ta.regions\r\nchr_c\tc.result\n");
  const struct {
    std::string name;
    std::vector<std::string> options;
  } formats[] = {{"Bed", {}}, {"BroadPeak", {"--broadpeak"}}, {"BedGraph", {"--bedgraph"}}};
  for (const auto& format : formats) {
    // bedGraph lists bins, not regions, and a single run refuses --probabilities with it. In a
    // batch the third column may be present all the same, and the bedGraph must then equal the one
    // made without it.
    const bool ranked = format.name != "BedGraph";
    std::string expected;
    // The order is that of the batch file, chrB before chrA. Output sorted by name would fail the
    // comparison.
    for (const auto& [chromosome, result, regions] : {std::tuple<std::string, std::string, std::string>{"chrB", "b.result", ""},
                                                      {"chrA", "a.result", "a.regions"},
                                                      {"chr_c", "c.result", ""}}) {
      std::vector<std::string> args = {result, chromosome, "10"};
      args.insert(args.end(), format.options.begin(), format.options.end());
      if (ranked && !regions.empty()) args.insert(args.end(), {"--probabilities", regions});
      // True only in the first round: that run prints at least its track line, so expected is not
      // empty afterwards. The track line is thus asked for once, as the batch prints it once.
      if (expected.empty()) args.insert(args.end(), {"--trackline", "t"});
      const Outcome own = runIn(dir, Regions, args);
      ASSERT_EQ(own.status, 0) << format.name << own.err;
      expected += own.out;
    }
    std::vector<std::string> args = {"--batch", "batch", "10", "--trackline", "t", "-o", "batch.out"};
    args.insert(args.end(), format.options.begin(), format.options.end());
    const Outcome batch = runIn(dir, Regions, args);
    EXPECT_EQ(batch.status, 0) << format.name << batch.err;
    EXPECT_EQ(batch.err, "") << format.name;
    EXPECT_EQ(readFile(dir.file("batch.out")), expected) << format.name;
  }

  // chrA ends at 95, inside bin 9, which reaches from 90 to 100; both bigWig runs must accept a
  // last bin that sticks out over the chromosome. The order of the names here also differs from
  // that of the batch file.
  writeFile(dir.file("sizes"), "chrA\t95\nchr_c\t1000\nchrB\t1000\n");
  const Outcome pairs = runIn(dir, Regions, {"--bigwig", "pairs.bw", "--sizes", "sizes", "--bin-size", "10", "chrB=b.result",
                                            "chrA=a.result", "chr_c=c.result"});
  const Outcome batch = runIn(dir, Regions, {"--bigwig", "batch.bw", "--sizes", "sizes", "--bin-size", "10", "--batch", "batch"});
  ASSERT_EQ(pairs.status, 0) << pairs.err;
  EXPECT_EQ(batch.status, 0) << batch.err;
  // The files are compared byte for byte, so the two ways of naming the inputs must lead to the
  // same file and not merely to the same values. The region file that the batch names for chrA may
  // have no effect.
  EXPECT_EQ(readFile(dir.file("batch.bw")), readFile(dir.file("pairs.bw")));
}

// Besides the messages, this test holds the program to leaving its inputs alone, which matters
// most in the cases where the output names one of them.
TEST(RegionsBatch, Refusals) {
  const struct {
    std::string name;
    std::string batch;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"OneField", "chr1\n", {"--batch", "batch", "10"},
       "tesselregions: batch:1: expected CHROM, RESULT and an optional region file, tab-separated\n"},
      {"FourFields", "chr1\tr.result\tr.regions\tx\n", {"--batch", "batch", "10"},
       "tesselregions: batch:1: expected CHROM, RESULT and an optional region file, tab-separated\n"},
      {"ChromosomeName", "# names\nchr 1\tr.result\n", {"--batch", "batch", "10"},
       "tesselregions: batch:2: chromosome name 'chr 1' holds white space or a control character\n"},
      {"EmptyResultName", "chr1\t\n", {"--batch", "batch", "10"}, "tesselregions: batch:1: the result file name is empty\n"},
      {"EmptyRegionFileName", "chr1\tr.result\t\n", {"--batch", "batch", "10"},
       "tesselregions: batch:1: the region file name is empty\n"},
      {"GivenTwice", "chr1\tr.result\nchr1\tr.result\n", {"--batch", "batch", "10"},
       "tesselregions: batch:2: chromosome chr1 is given twice\n"},
      {"MissingResult", "chr1\tr.result\nchr2\tmissing.result\n", {"--batch", "batch", "10"},
       "tesselregions: missing.result: cannot be read (No such file or directory)\n"},
      {"MissingBatch", "", {"--batch", "missing", "10"}, "tesselregions: missing: cannot be read (No such file or directory)\n"},
      {"NoBinSize", "chr1\tr.result\n", {"--batch", "batch"},
       "tesselregions: expected BINSIZE after --batch FILE, got 0 arguments (see tesselregions --help)\n"},
      {"BadBinSize", "chr1\tr.result\n", {"--batch", "batch", "0"},
       "tesselregions: BINSIZE must be a whole number from 1 to 2147483647, got '0' (see tesselregions --help)\n"},
      {"WithProbabilities", "chr1\tr.result\n", {"--batch", "batch", "10", "--probabilities", "r.regions"},
       "tesselregions: --probabilities does not go with --batch (the region files are its third column) (see tesselregions --help)\n"},
      {"BigWigWithPairsToo", "chr1\tr.result\n",
       {"--bigwig", "o.bw", "--sizes", "sizes", "--bin-size", "10", "--batch", "batch", "chr1=r.result"},
       "tesselregions: --batch FILE gives the CHROM=RESULT pairs: none go after it (see tesselregions --help)\n"},
      {"BigWigUnlisted", "chr1\tr.result\nchr9\tr.result\n",
       {"--bigwig", "o.bw", "--sizes", "sizes", "--bin-size", "10", "--batch", "batch"},
       "tesselregions: sizes: chromosome chr9 is not listed\n"},
      // An output that is a file the run reads, by device and inode.
      {"OutputIsALinesResultFile", "chr1\tr.result\n", {"--batch", "batch", "10", "-o", "./r.result"},
       "tesselregions: ./r.result: the output file would replace the result file of chr1 (r.result)\n"},
      {"OutputIsALinesRegionFile", "chr1\tr.result\tsizes\n", {"--batch", "batch", "10", "--broadpeak", "-o", "sizes"},
       "tesselregions: sizes: the output file would replace the region file of chr1\n"},
      {"OutputIsTheBatchFile", "chr1\tr.result\n", {"--batch", "batch", "10", "--output=batch"},
       "tesselregions: batch: the output file would replace the batch file\n"},
      {"BigWigIsALinesResultFile", "chr1\tr.result\n",
       {"--bigwig", "r.result", "--sizes", "sizes", "--bin-size", "10", "--batch", "batch"},
       "tesselregions: r.result: the bigWig file would replace the result file of chr1\n"},
      {"BigWigIsAPairsResultFile", "",
       {"--bigwig", "r.result", "--sizes", "sizes", "--bin-size", "10", "chr1=./r.result"},
       "tesselregions: r.result: the bigWig file would replace the result file of chr1 (./r.result)\n"},
      {"BigWigIsTheSizesFile", "chr1\tr.result\n",
       {"--bigwig", "sizes", "--sizes", "sizes", "--bin-size", "10", "--batch", "batch"},
       "tesselregions: sizes: the bigWig file would replace the sizes file\n"},
  };
  // The three inputs are written anew in a new folder for each case, so a run that damaged one of
  // them could not disturb the next case.
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("r.result"), "1\t1\t0.9\t5\n");
    writeFile(dir.file("sizes"), "chr1\t1000\n");
    writeFile(dir.file("batch"), c.batch);
    // The program works inside the folder, so relative names such as ./r.result and r.result lead
    // to the same file although their spelling differs.
    const Outcome run = runIn(dir, Regions, c.args);
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
    // A refused bigWig run may not leave an empty or partial o.bw. For the cases that do not ask
    // for this file the check holds trivially.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bw"))) << c.name;
    // From here to the end of the loop each input must hold exactly what was written. An output
    // file opened before the check against the inputs would already have emptied one of them.
    EXPECT_EQ(readFile(dir.file("r.result")), "1\t1\t0.9\t5\n") << c.name;
    EXPECT_EQ(readFile(dir.file("sizes")), "chr1\t1000\n") << c.name;
    EXPECT_EQ(readFile(dir.file("batch")), c.batch) << c.name;
  }
}

// The browser rules, checked on the output for the bundled example.
std::vector<std::vector<std::string>> tabFields(const std::string& text) {
  // Returns one vector of fields for each line. The final line feed adds no extra line, a blank
  // line gives an empty vector, and an empty last field is dropped, so callers check the number of
  // fields before they index.
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream fieldsIn(line);
    for (std::string field; std::getline(fieldsIn, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// Accepts the plain form of a number that is not negative: "0" and "1200" pass, while "", "-5",
// "007" and "1e+06" do not. The last is what a coordinate would look like if it were printed as a
// floating-point number. Length is not limited, so a value beyond 64 bits would pass here and make
// std::stoll throw.
bool isDecimal(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
         (text == "0" || text[0] != '0');
}

// Must agree with the "200" and "5000" in the command lines of the fixture and tests below, which
// repeat the numbers as text. Together they put the end of the chromosome at 5000 x 200 = 1000000.
constexpr int64_t BinSize = 200;
constexpr int64_t Bins = 5000;

// Checks fields 1 to 3 of one line and its order against the line before; the
// end of the line is kept in *previousEnd.
void expectInterval(const std::vector<std::string>& fields, int64_t* previousEnd, bool maySpanBins) {
  // A failed assertion returns from this helper only, and *previousEnd then keeps its old value;
  // the caller goes on. This is why the callers assert the exact number of fields themselves
  // before they index further.
  ASSERT_GE(fields.size(), 3u);
  EXPECT_EQ(fields[0], "chr1");
  ASSERT_TRUE(isDecimal(fields[1])) << fields[1];
  ASSERT_TRUE(isDecimal(fields[2])) << fields[2];
  const int64_t start = std::stoll(fields[1]), end = std::stoll(fields[2]);
  EXPECT_LT(start, end);
  // Lines may touch, as neighbouring bedGraph bins do. A caller whose regions must have a gap
  // between them checks that on its own. Callers start with 0, so a first line at 0 is accepted.
  EXPECT_GE(start, *previousEnd) << "unsorted or overlapping at " << start;
  EXPECT_LE(end, Bins * BinSize);
  EXPECT_EQ(start % BinSize, 0);
  EXPECT_EQ(end % BinSize, 0);
  // With a run of bins allowed, only the grid matters and 800-1200 is fine. For bedGraph the same
  // line would hide a boundary between bins 4 and 5 and is refused.
  if (!maySpanBins) {
    EXPECT_EQ(end - start, BinSize);
  }
  *previousEnd = end;
}

// Before each test the example is run through tessel with the time fixed by frozenAt, and the
// result file is kept both on disk, for tesselregions to read, and split into fields, as the
// reference the tests compare with. GoogleTest builds a new fixture for each test, so the tests do
// not see each other's files.
class ExampleRun : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so the tests are
    // reported as skipped, not as failed, where the command is not installed.
    if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
    const std::string examples = std::string(TESSEL_SOURCE_DIR) + "/examples/";
    const Outcome run = runIn(dir, TESSEL_PROGRAM,
                              {examples + "counts.txt", examples + "tessel.params", "counts.result", "200", "5000"},
                              frozenAt(FrozenTime));
    // Shows run.out because tessel prints its refusals on standard output. A failed assertion in
    // SetUp also keeps the test body from running on files that were never made.
    ASSERT_EQ(run.status, 0) << run.out;
    result = tabFields(readFile(dir.file("counts.result")));
    ASSERT_FALSE(result.empty());
  }

  // The drawn state of each bin listed in the result file, -1 for the others.
  std::vector<int> statesByBin() const {
    // -1 sets a bin that is not listed apart from one listed in state 0; neither may lie in a
    // region of these tracks.
    std::vector<int> states(Bins, -1);
    // Fields 0 and 1 are the bin and its state. The use of at() turns a bin beyond 4999 or a short
    // line into an exception that fails the test, where plain indexing would reach outside the
    // vector.
    for (const auto& line : result) states.at(std::stoul(line.at(0))) = std::stoi(line.at(1));
    return states;
  }

  // A member and not a local of SetUp, so the folder lasts as long as the test that reads
  // counts.result from it.
  TempDir dir;
  // One entry for each listed bin, in file order, with the text of bin, state, probability and
  // value. Keeping the text lets the bedGraph test compare the probability as written.
  std::vector<std::vector<std::string>> result;
};

// Checks in two steps: each line by itself and against the one before, then the union of all
// regions against the states bin by bin, so a region too many, too few or too short is found.
TEST_F(ExampleRun, BedFollowsTheBrowserRulesAndCoversExactlyTheDrawnForeground) {
  const Outcome bed = runIn(dir, Regions, {"counts.result", "chr1", "200"});
  ASSERT_EQ(bed.status, 0) << bed.out;
  const auto lines = tabFields(bed.out);
  ASSERT_FALSE(lines.empty());
  const std::vector<int> states = statesByBin();
  std::vector<int> covered(Bins, 0);
  int64_t previousEnd = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto& fields = lines[k];
    ASSERT_EQ(fields.size(), 6u) << "line " << k + 1;
    // Kept aside because expectInterval replaces previousEnd with the end of the current line, and
    // the check after it needs the end of the line before.
    const int64_t before = previousEnd;
    expectInterval(fields, &previousEnd, true);
    // The first region has none before it and may start at 0, where a strict comparison with the
    // initial 0 would fail.
    if (k > 0) {
      EXPECT_GT(std::stoll(fields[1]), before) << "regions that touch are one region";
    }
    // The number counts the lines of the file, from 1 and without gaps.
    EXPECT_EQ(fields[3], "fg" + std::to_string(k + 1));
    ASSERT_TRUE(isDecimal(fields[4])) << fields[4];
    EXPECT_LE(std::stoi(fields[4]), 1000);
    EXPECT_EQ(fields[5], ".");
    // Marks the bins from start to end without the end itself: 800-1200 covers bins 4 and 5, since
    // 1200 / 200 = 6 is already the next one.
    for (int64_t bin = std::stoll(fields[1]) / BinSize; bin < std::stoll(fields[2]) / BinSize; ++bin) covered[bin] = 1;
  }
  // Goes over all bins, not only those in regions, so a state-1 bin that the track leaves out is
  // found as well.
  for (int64_t bin = 0; bin < Bins; ++bin)
    EXPECT_EQ(covered[bin], states[bin] == 1 ? 1 : 0) << "bin " << bin;
}

TEST_F(ExampleRun, BroadPeakIsTheBedWithTheMeanBinValueOfEachRegion) {
  const Outcome bed = runIn(dir, Regions, {"counts.result", "chr1", "200"});
  const Outcome peaks = runIn(dir, Regions, {"counts.result", "chr1", "200", "--broadpeak"});
  ASSERT_EQ(peaks.status, 0) << peaks.out;
  const auto bedLines = tabFields(bed.out), lines = tabFields(peaks.out);
  ASSERT_EQ(lines.size(), bedLines.size());
  std::vector<double> valueByBin(Bins, 0.0);
  // The value is the fourth field of a result line. Bins that are not listed stay at 0, but a
  // region of this track consists only of listed bins, so no such 0 enters a mean.
  for (const auto& line : result) valueByBin.at(std::stoul(line.at(0))) = std::stod(line.at(3));
  int64_t previousEnd = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto& fields = lines[k];
    ASSERT_EQ(fields.size(), 9u) << "line " << k + 1;
    expectInterval(fields, &previousEnd, true);
    // The first six columns must be the BED line with the same index, character for character;
    // only the three columns after them are new.
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 6), bedLines[k]);
    // last is the bin after the region, so last - first is the number of bins: 800-1200 gives 4
    // and 6, two bins.
    const int64_t first = std::stoll(fields[1]) / BinSize, last = std::stoll(fields[2]) / BinSize;
    double sum = 0.0;
    for (int64_t bin = first; bin < last; ++bin) sum += valueByBin[bin];
    // The signal is printed with six significant digits, an error of up to 5e-6 of the mean. As
    // the sum is at least as large in size as the mean, the tolerance covers it: values 1, 1 and 3
    // print 1.66667, off by about 3.3e-6, where 2.5e-5 is allowed.
    EXPECT_NEAR(std::stod(fields[6]), sum / static_cast<double>(last - first), 5e-6 * std::abs(sum)) << "line " << k + 1;
    // Without a region file there is no P to rank by, and -1 stands for a value that is not given.
    EXPECT_EQ(fields[7], "-1");
    EXPECT_EQ(fields[8], "-1");
  }
}

// The example's own region files, of a sampled run (regions whose bins the
// result file does not all list) and of a posterior one: RESULT alone gives
// the tracks of RESULT chr1 200.
TEST_F(ExampleRun, RegionFileGivesTheChromosomeAndBinSizeOfTheRun) {
  const std::string examples = std::string(TESSEL_SOURCE_DIR) + "/examples/";
  // The empty list is the sampled run, the other the posterior one. The second round writes
  // regions.tsv and run.result over those of the first, so both files always come from the same
  // run.
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{{}, {"--posterior"}}) {
    std::vector<std::string> run = mode;
    // The --chrom option gives the region file the name that the inferred form later reads from
    // it; the explicit form below states the same chr1.
    run.insert(run.end(), {"--chrom", "chr1", "--regions", "regions.tsv", examples + "counts.txt",
                           examples + "tessel.params", "run.result", "200", "5000"});
    ASSERT_EQ(runIn(dir, TESSEL_PROGRAM, run, frozenAt(FrozenTime)).status, 0);
    // "--bed" is only a label for the message, not an option of tesselregions, which refuses it as
    // unknown. BED is what the program gives without a format option, so nothing is added for it.
    for (const std::string format : {"--bed", "--broadpeak"}) {
      std::vector<std::string> options = {"--probabilities", "regions.tsv"};
      if (format == "--broadpeak") options.push_back(format);
      std::vector<std::string> alone = options, stated = options;
      alone.push_back("run.result");
      stated.insert(stated.end(), {"run.result", "chr1", "200"});
      const Outcome inferred = runIn(dir, Regions, alone), given = runIn(dir, Regions, stated);
      EXPECT_EQ(inferred.status, 0) << inferred.err;
      // The explicit run has to print something, or the equality below could hold between two
      // empty outputs.
      EXPECT_NE(given.out, "");
      EXPECT_EQ(inferred.out, given.out) << testing::PrintToString(mode) << format;
    }
  }
}

TEST_F(ExampleRun, BedGraphFollowsTheBrowserRulesWithOneLinePerListedBin) {
  const Outcome graph = runIn(dir, Regions, {"counts.result", "chr1", "200", "--bedgraph", "--trackline", "example"});
  ASSERT_EQ(graph.status, 0) << graph.out;
  auto lines = tabFields(graph.out);
  ASSERT_FALSE(lines.empty());
  // The track line holds blanks but no tab, so tabFields returns it as a single field.
  EXPECT_EQ(lines.front(), std::vector<std::string>{"track name=\"example\" type=bedGraph"});
  // With the track line gone, lines[k] and result[k] speak of the same bin, on which the
  // comparisons in the loop rely. It also explains the k + 2 in the message, which counts from 1
  // and includes the removed line.
  lines.erase(lines.begin());
  ASSERT_EQ(lines.size(), result.size());
  int64_t previousEnd = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto& fields = lines[k];
    ASSERT_EQ(fields.size(), 4u) << "line " << k + 2;
    expectInterval(fields, &previousEnd, false);
    // Ties each line to its bin: bin 7 must start at 1400. Together with the fixed width of 200
    // this settles both coordinates.
    EXPECT_EQ(std::stoll(fields[1]), std::stoll(result[k][0]) * BinSize);
    // Compared as text, so a probability that was read and printed again in another form, 5e-01 as
    // 0.5 for instance, would fail.
    EXPECT_EQ(fields[3], result[k][2]);
    const double probability = std::stod(fields[3]);
    EXPECT_GT(probability, 0.0);
    EXPECT_LE(probability, 1.0);
  }
}

}  // namespace
