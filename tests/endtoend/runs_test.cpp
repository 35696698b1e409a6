// Both programs as users run them: console lines, exit statuses and the result
// file, from one table of cases.
#include "commandline.hpp"

#include "programs.hpp"
#include "testedprograms.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

using namespace tessel;

namespace {

using Program = TestedProgram;

// Values of 0 and 150 make every bin certain, whatever the seed.
const std::string CertainData = "3 150\n7 0\n8 150\n";
// What CertainData must give: tab-separated lines that start with the bin and end with its value.
// Bin 7, with the value 0, gets no line.
const std::string CertainResult = "3\t1\t1\t150\n8\t1\t1\t150\n";
// Differs from the results the table expects, so a run that emptied or rewrote the file shows up
// in the comparison.
const std::string OldResult = "old result\n";

std::string truncatedNote(int k, int n) {
  return "Note: " + std::to_string(k) + " of " + std::to_string(n) + " values had a fraction and were truncated toward zero\n";
}
// A value can count in both notes: among 150.5, -7 and -5.5 the last is truncated and negative,
// which gives 2 of 3 in each.
std::string negativeNote(int k, int n) {
  return "Note: " + std::to_string(k) + " of " + std::to_string(n) + " values were negative and weighed as 0\n";
}
// The console text of a run that gets as far as its result file, in printing order. n is the
// number of records read, without header or blank lines. A refusal cuts this sequence short, so
// the cases below build theirs from its first parts, and a result file that cannot be opened or
// written adds its error after the whole of it.
std::string success(const Program& p, int n) { return p.parameterLines + counted(n) + p.modelLines; }

// What the test expects of the result file afterwards. Unchanged compares with OldResult if the
// case wrote one beforehand; without one it demands the same as Absent.
enum class ResultFile { Absent, Unchanged, Written };

// One run and what it must leave behind. The cases fill this by position, so a new field belongs
// at the end with a default; inserted earlier, it would shift the values of the existing rows.
struct Case {
  std::string name;
  // Not owned: the pointer must stay valid until the last test has run, long after the table was
  // built.
  const Program* program;
  // Written after the program's standard "params", so an entry of that name replaces it, as
  // EmptyParameterFile does. A name may contain folders, which the test creates.
  std::vector<std::pair<std::string, std::string>> files;  // beside "params"
  std::vector<std::string> args;
  std::string out;
  // In this table 0 is a finished run, 1 a refusal before the result is touched, and 30 a result
  // file that could not be opened or written.
  int status;
  ResultFile result;
  // Compared as a whole. Cases that expect no new result pass "" here only to reach the next
  // field.
  std::string resultContent = "";  // when Written
  // Puts OldResult into "res", whatever resultName says.
  bool resultExistsBefore = false;
  // The path inspected after the run; it is not handed to the program, so args must name the same
  // file. Where args name a folder or /dev/full instead, the default stays and the test checks
  // that no "res" appeared.
  std::string resultName = "res";
  // Left empty in the tables and filled in by name at the end of allCases. Empty is an expectation
  // too: the run must then print nothing on standard error.
  std::string err = "";  // the notes on standard error
};

// The chromosome size counts bins: 10 allows the indices 0 to 9, so LastBinIsAccepted uses 9 and
// IndexEqualToTheChromosomeSize is refused at 10.
std::vector<std::string> standardArgs(std::string chromosomeSize = "10") {
  return {"obs", "params", "res", "200", chromosomeSize};
}

// Cases in which both programs must behave alike. The program's name in front keeps the test names
// unique and lets allCases attach notes to one program's case only.
std::vector<Case> casesFor(const Program& p) {
  // The address outlives this call inside the returned cases, so p must not be a temporary;
  // allCases passes Tessel and Minus.
  const Program* q = &p;
  const std::string P = p.name + "_";
  // Several rows carry two faults to pin the order of the checks: bin size, chromosome size,
  // parameter file, observation file, then the records, and the result file last. Within a record
  // the index comes before the value. The number after "**" is the total of records read, not the
  // position of the bad one: in NegativeIndex -3 is the second of three records and the line ends
  // in 3.
  std::vector<Case> cases = {
      {P + "Success", q, {{"obs", CertainData}}, standardArgs(), success(p, 3), 0, ResultFile::Written,
       CertainResult},
      {P + "ReplacesAnOldResult", q, {{"obs", CertainData}}, standardArgs(), success(p, 3), 0,
       ResultFile::Written, CertainResult, true},
      {P + "IgnoresArgumentsAfterTheFifth", q, {{"obs", CertainData}},
       {"obs", "params", "res", "200", "10", "extra", "more"}, success(p, 3), 0, ResultFile::Written,
       CertainResult},
      {P + "EmptyObservationFile", q, {{"obs", ""}}, standardArgs(), success(p, 0), 0, ResultFile::Written, ""},
      {P + "HeaderAndCarriageReturns", q, {{"obs", "bin\tvalue\r\n3 150\r\n\r\n8 150.7\r\n"}}, standardArgs(),
       success(p, 2), 0, ResultFile::Written, CertainResult},
      {P + "LastBinIsAccepted", q, {{"obs", "9 150\n"}}, standardArgs(), success(p, 1), 0, ResultFile::Written,
       "9\t1\t1\t150\n"},
      {P + "UsageWithFourArguments", q, {{"obs", CertainData}}, {"obs", "params", "res", "200"}, UsageText, 1,
       ResultFile::Absent},
      {P + "UsageWithNoArguments", q, {}, {}, UsageText, 1, ResultFile::Absent},
      {P + "UsageLeavesAnOldResult", q, {}, {"obs", "params", "res"}, UsageText, 1, ResultFile::Unchanged, "",
       true},
      {P + "MissingParameterFile", q, {{"obs", CertainData}}, {"obs", "nothere", "res", "200", "10"},
       "Error opening input parameter filenothere\n", 1, ResultFile::Absent},
      {P + "MissingParameterAndObservationFiles", q, {}, {"gone", "nothere", "res", "200", "10"},
       "Error opening input parameter filenothere\n", 1, ResultFile::Absent},
      {P + "MissingObservationFile", q, {}, {"nothere", "params", "res", "200", "10"},
       p.parameterLines + "Error opening input filenothere\n", 1, ResultFile::Unchanged, "", true},
      {P + "FolderAsObservationFile", q, {{"folder/x", ""}}, {"folder", "params", "res", "200", "10"},
       p.parameterLines + "Error opening input filefolder\n", 1, ResultFile::Unchanged, "", true},
      {P + "FolderAsParameterFile", q, {{"folder/x", ""}, {"obs", CertainData}},
       {"obs", "folder", "res", "200", "10"}, "Error opening input parameter filefolder\n", 1,
       ResultFile::Absent},
      {P + "FolderAsResultFile", q, {{"folder/x", ""}, {"obs", CertainData}},
       {"obs", "params", "folder", "200", "10"}, success(p, 3) + "ERROR: Unable to open file: folder\n", 30,
       ResultFile::Absent},
      {P + "IndexEqualToTheChromosomeSize", q, {{"obs", "3 150\n10 5\n"}}, standardArgs(),
       p.parameterLines + counted(2) + "10 **2\n", 1, ResultFile::Unchanged, "", true},
      {P + "NegativeIndex", q, {{"obs", "3 150\n-3 2\n12 1\n"}}, standardArgs(), p.parameterLines + counted(3) + "-3 **3\n",
       1, ResultFile::Unchanged, "", true},
      {P + "ValueOutOfRange", q, {{"obs", "3 150\n5 2147483648\n"}}, standardArgs(),
       p.parameterLines + counted(2) + "Value out of range at bin 5\n", 1, ResultFile::Unchanged, "", true},
      {P + "NegativeValueOutOfRange", q, {{"obs", "5 -2147483649\n"}}, standardArgs(),
       p.parameterLines + counted(1) + "Value out of range at bin 5\n", 1, ResultFile::Unchanged, "", true},
      {P + "IndexIsCheckedBeforeTheValue", q, {{"obs", "20 2147483648\n"}}, standardArgs(),
       p.parameterLines + counted(1) + "20 **1\n", 1, ResultFile::Unchanged, "", true},
      {P + "ResultInAMissingFolder", q, {{"obs", CertainData}}, {"obs", "params", "missing/res", "200", "10"},
       success(p, 3) + "ERROR: Unable to open file: missing/res\n", 30, ResultFile::Absent},
      {P + "FullDisk", q, {{"obs", CertainData}}, {"obs", "params", "/dev/full", "200", "10"},
       success(p, 3) + "ERROR: Unable to write file: /dev/full\n", 30, ResultFile::Absent},
      {P + "BinSizeWithoutDigits", q, {{"obs", CertainData}}, {"obs", "params", "res", "abc", "10"},
       "Invalid bin size abc\n", 1, ResultFile::Unchanged, "", true},
      {P + "BinSizeZero", q, {}, {"obs", "params", "res", "0", "10"}, "Invalid bin size 0\n", 1,
       ResultFile::Absent},
      {P + "BinSizeNegative", q, {}, {"obs", "params", "res", "-3", "10"}, "Invalid bin size -3\n", 1,
       ResultFile::Absent},
      {P + "BinSizeBeyond32Bits", q, {}, {"obs", "params", "res", "2147483648", "10"},
       "Invalid bin size 2147483648\n", 1, ResultFile::Absent},
      {P + "BinSizeIsCheckedFirst", q, {}, {"obs", "nothere", "res", "x", "0"}, "Invalid bin size x\n", 1,
       ResultFile::Absent},
      {P + "ChromosomeSizeZero", q, {}, {"obs", "nothere", "res", "200", "0"}, "Invalid chromosome size 0\n", 1,
       ResultFile::Absent},
      {P + "ChromosomeSizeWithoutDigits", q, {}, {"obs", "params", "res", "200", " kb"},
       "Invalid chromosome size  kb\n", 1, ResultFile::Absent},
      // Names and arguments in messages: control characters as C escapes, so
      // that a refusal stays one line and cannot steer a terminal.
      {P + "LineFeedInAMissingObservationFile", q, {}, {"no\nthere", "params", "res", "200", "10"},
       p.parameterLines + "Error opening input fileno\\nthere\n", 1, ResultFile::Unchanged, "", true},
      {P + "EscapeInAMissingResultFolder", q, {{"obs", CertainData}},
       {"obs", "params", "missing\x1b[31m/res", "200", "10"},
       success(p, 3) + "ERROR: Unable to open file: missing\\x1b[31m/res\n", 30, ResultFile::Absent},
      {P + "TabAndCarriageReturnInTheBinSize", q, {}, {"obs", "params", "res", "x\t\r", "10"},
       "Invalid bin size x\\t\\r\n", 1, ResultFile::Absent},
      {P + "Utf8NameAsItIs", q, {}, {"obs", "paramètres", "res", "200", "10"},
       "Error opening input parameter fileparamètres\n", 1, ResultFile::Absent},
      {P + "EmptyParameterFile", q, {{"obs", CertainData}, {"params", ""}}, standardArgs(),
       "No number on line 1 of parameter file params\n", 1, ResultFile::Unchanged, "", true},
      {P + "FirstParameterLineWithoutNumber", q, {{"obs", CertainData}, {"params", "abc\n1\n"}}, standardArgs(),
       "No number on line 1 of parameter file params\n", 1, ResultFile::Absent},
  };
  // A file name of any length: nested folders past 500 characters.
  std::string deep;
  // Six folders of 100 equal letters, a to f, each with its slash, make 606 characters. The length
  // comes from nesting because common file systems limit a single name to 255 bytes.
  for (int i = 0; i < 6; ++i) deep += std::string(100, static_cast<char>('a' + i)) + "/";
  // The parameters are written a second time because the arguments point into the nested folders,
  // where the standard "params" does not lie. Creating the folders for "obs" also provides the one
  // the result goes into.
  cases.push_back({P + "LongFileNames", q, {{deep + "obs", CertainData}, {deep + "params", p.parameters}},
                   {deep + "obs", deep + "params", deep + "res", "200", "10"}, success(p, 3), 0,
                   ResultFile::Written, CertainResult});
  // Set by name here, which spares the row above a value for resultExistsBefore.
  cases.back().resultName = deep + "res";
  return cases;
}

// Builds the whole table: the shared cases for each program, then those that hold for one program,
// then the expected notes.
std::vector<Case> allCases() {
  std::vector<Case> cases = casesFor(Tessel);
  for (Case& c : casesFor(Minus)) cases.push_back(c);
  const Program* t = &Tessel;
  const Program* m = &Minus;
  // A parameter file whose numbers can be read but give an unusable model. The observations are
  // valid, so the refusal can only come from the parameters, and an old result must survive it.
  // The message shows the derived value: 50 over a third line of 0 gives the foreground rate inf,
  // and for tesselminus a first line of 3000 gives 3000 / 2790 = 1.07527.
  const auto invalid = [](std::string name, const Program* p, std::string params, std::string out) {
    return Case{std::move(name), p, {{"obs", CertainData}, {"params", std::move(params)}}, standardArgs(),
                std::move(out), 1, ResultFile::Unchanged, "", true};
  };
  // The expected values of a fit one half to the power 1/width, with the width in bins. A width of
  // 800 at bin size 25 is 32 bins, and 0.5^(1/32) = 0.978572. A width of -200 at bin size 200 is
  // -1 bin and gives 2, a width of 0 gives 0, and both are refused. The value -2147483648.5 passes
  // the range check because truncation brings it to the lowest 32-bit number; only then is its
  // sign refused.
  const std::vector<Case> specific = {
      // The bin size divides the width parameter: "25bp" is 25.
      {"tessel_BinSizeWithUnit", t, {{"obs", CertainData}}, {"obs", "params", "res", "25bp", "10"},
       counted(3) + "lambda foreground = 5, lambda background = 0.1\nwidth=32 a=0.978572\n", 0, ResultFile::Written,
       CertainResult},
      {"tesselminus_BinSizeWithUnit", m, {{"obs", CertainData}}, {"obs", "params", "res", "25bp", "10"},
       "1 6 1 1\n800 32\n" + counted(3) + "width= 32 a= 0.978572\n", 0, ResultFile::Written, CertainResult},
      // Counts cannot be negative; -0.5 truncates to 0 and is accepted.
      {"tessel_NegativeCount", t, {{"obs", "3 150\n5 -2\n20 1\n"}}, standardArgs(),
       counted(3) + "Negative count -2 at bin 5\n", 1, ResultFile::Unchanged, "", true},
      {"tessel_RangeIsCheckedBeforeTheSign", t, {{"obs", "5 -3e9\n"}}, standardArgs(),
       counted(1) + "Value out of range at bin 5\n", 1, ResultFile::Unchanged, "", true},
      {"tessel_LowestStorableNegativeCount", t, {{"obs", "5 -2147483648.5\n"}}, standardArgs(),
       counted(1) + "Negative count -2147483648 at bin 5\n", 1, ResultFile::Unchanged, "", true},
      {"tessel_NegativeFractionTruncatesToZero", t, {{"obs", "3 150\n5 -0.5\n8 150\n"}}, standardArgs(),
       success(Tessel, 3), 0, ResultFile::Written, CertainResult},
      // Differences may be negative: weighed like no difference at all.
      {"tesselminus_NegativeDifferences", m, {{"obs", "3 150\n4 -7\n5 -150\n8 150\n"}}, standardArgs(),
       success(Minus, 4), 0, ResultFile::Written, CertainResult},
      // Every record counts toward a note, a later one for the same bin too; no
      // note for a refused run, whose refusal is the last line.
      {"tessel_FractionsCountedPerRecord", t, {{"obs", "3 150.5\n3 150.25\n8 150\n8 149.999\n"}}, standardArgs(),
       success(Tessel, 4), 0, ResultFile::Written, "3\t1\t1\t150\n8\t1\t1\t149\n"},
      {"tessel_NoNoteForARefusedRun", t, {{"obs", "3 150.5\n12 1\n"}}, standardArgs(), counted(2) + "12 **2\n", 1,
       ResultFile::Unchanged, "", true},
      {"tesselminus_FractionAndNegativeNotes", m, {{"obs", "3 150.5\n4 -7\n5 -5.5\n"}}, standardArgs(),
       success(Minus, 3), 0, ResultFile::Written, "3\t1\t1\t150\n"},
      {"tesselminus_HundredIsCertain", m, {{"obs", "3 100\n"}}, standardArgs(), success(Minus, 1), 0,
       ResultFile::Written, "3\t1\t1\t100\n"},
      // Model values outside their domain, refused before anything else is printed.
      invalid("tessel_MultiplierBelowOne", t, "279\n50\n10\n400\n0\n0.5\n",
              "Invalid parameter multiplier (line 6) = 0.5: must be at least 1 and below 2147483648\n"),
      invalid("tessel_MultiplierBeyond32Bits", t, "279\n50\n10\n400\n0\n3e9\n",
              "Invalid parameter multiplier (line 6) = 3e+09: must be at least 1 and below 2147483648\n"),
      invalid("tessel_ForegroundDivisorZero", t, "279\n50\n0\n400\n0\n1\n",
              "Invalid parameter lambdaForeground = inf: must be positive and finite\n"),
      invalid("tessel_BackgroundRateZero", t, "0\n50\n10\n400\n0\n1\n",
              "Invalid parameter lambdaBackground = 0: must be positive and finite\n"),
      invalid("tessel_EnterProbabilityOne", t, "279\n50\n2790\n400\n0\n1\n",
              "Invalid parameter enterProbability = 1: must lie strictly between 0 and 1\n"),
      invalid("tessel_WidthZero", t, "279\n50\n10\n0\n0\n1\n",
              "Invalid parameter a = 0: must lie strictly between 0 and 1\n"),
      invalid("tessel_WidthNegative", t, "279\n50\n10\n-200\n0\n1\n",
              "Invalid parameter a = 2: must lie strictly between 0 and 1\n"),
      invalid("tesselminus_EnterNumeratorZero", m, "0\n60000000\n10000000\n2790000000\n0\n1\n1000\n",
              "Invalid parameter foregroundRateFirst = inf: must be positive and finite\n"),
      invalid("tesselminus_SecondRateNegative", m, "10\n60000000\n-10000000\n2790000000\n0\n1\n1000\n",
              "Invalid parameter foregroundRateSecond = -1: must be positive and finite\n"),
      invalid("tesselminus_BackgroundRateZero", m, "10\n60000000\n10000000\n0\n0\n1\n1000\n",
              "Invalid parameter backgroundRate = 0: must be positive and finite\n"),
      invalid("tesselminus_EnterProbabilityAboveOne", m, "3000\n60000000\n10000000\n2790000000\n0\n1\n1000\n",
              "Invalid parameter enterProbability = 1.07527: must lie strictly between 0 and 1\n"),
      invalid("tesselminus_WidthZero", m, "10\n60000000\n10000000\n2790000000\n0\n1\n0\n",
              "Invalid parameter a = 0: must lie strictly between 0 and 1\n"),
  };
  // Has to come before the notes are attached, since some of them belong to these cases.
  cases.insert(cases.end(), specific.begin(), specific.end());
  // Notes after reading, only for values that were changed on the way to the bins.
  const std::vector<std::pair<std::string, std::string>> notes = {
      {"tessel_HeaderAndCarriageReturns", truncatedNote(1, 2)},
      {"tesselminus_HeaderAndCarriageReturns", truncatedNote(1, 2)},
      {"tessel_NegativeFractionTruncatesToZero", truncatedNote(1, 3)},
      {"tesselminus_NegativeDifferences", negativeNote(2, 4)},
      {"tessel_FractionsCountedPerRecord", truncatedNote(3, 4)},
      {"tesselminus_FractionAndNegativeNotes", truncatedNote(2, 3) + negativeNote(2, 3)},
  };
  // The match is by exact name, and a note that finds no case is dropped silently. Whoever renames
  // a case must rename its note, or the case will expect an empty standard error.
  for (Case& c : cases)
    for (const auto& [name, err] : notes)
      if (c.name == name) c.err = err;
  return cases;
}

// GoogleTest finds this through the namespace of Case, so it must stay beside the type. Without it
// a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The table's tests run as the suite Table/Runs. The plain TEST(Runs, ...) further down form a
// suite of their own and do not use this class.
class Runs : public testing::TestWithParam<Case> {};

TEST_P(Runs, PrintExitAndWriteAsPromised) {
  const Case& c = GetParam();
  TempDir dir;
  // Comes before the case's own files, so that they can replace it.
  writeFile(dir.file("params"), c.program->parameters);
  for (const auto& [name, content] : c.files) {
    // For a plain name the parent is the temporary folder itself and nothing happens; "folder/x"
    // is how a case gets a folder where the program expects a file.
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    writeFile(dir.file(name), content);
  }
  if (c.resultExistsBefore) writeFile(dir.file("res"), OldResult);

  // The run starts inside the folder with relative names, so the messages can be compared
  // literally, without the changing path of the temporary folder.
  const Outcome run = runIn(dir, c.program->path, c.args);
  // These checks do not stop the test, so one failing run shows its output, status, notes and
  // result file together.
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  const std::string result = dir.file(c.resultName);
  const bool exists = std::filesystem::exists(result);
  switch (c.result) {
    case ResultFile::Absent:
      EXPECT_FALSE(exists);
      break;
    case ResultFile::Unchanged:
      if (c.resultExistsBefore)
        EXPECT_EQ(readFile(result), OldResult);
      else
        EXPECT_FALSE(exists);
      break;
    case ResultFile::Written:
      EXPECT_EQ(readFile(result), c.resultContent);
      break;
  }
}

// allCases is called when GoogleTest registers the tests during its initialization, after the
// global strings and programs are constructed. The test names must be unique and consist of
// letters, digits and underscores, which the case names have to respect.
INSTANTIATE_TEST_SUITE_P(Table, Runs, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Two runs started together on one output file (the result file, or the
// region file beside results of their own): each either writes the whole file
// or is refused without writing, and the file holds exactly one run's lines,
// never a mix of both or the holes of a file emptied under a writer.
TEST(Runs, TwoRunsOnOneOutputFileLeaveOneWholeFile) {
  // The chromosome size in the command below and the region's end, 20000 * 200 = 4000000, repeat
  // this number as literals; change them together.
  constexpr int Bins = 20000;  // 20000 result lines, one write each
  TempDir dir;
  std::string first, second, firstResult, secondResult;
  for (int bin = 0; bin < Bins; ++bin) {
    const std::string b = std::to_string(bin);
    // Both runs have the same bins and lines of equal length, so a mix could have the right size.
    // Their values differ in each line, which makes any mix visible in the comparison.
    first += b + " 150\n";
    second += b + " 151\n";
    if (bin == 0) continue;  // bin 0 starts in the background, whatever its value
    firstResult += b + "\t1\t1\t150\n";
    secondResult += b + "\t1\t1\t151\n";
  }
  writeFile(dir.file("first"), first);
  writeFile(dir.file("second"), second);
  writeFile(dir.file("params"), Tessel.parameters);
  // Bins 1 to 19999 are all foreground and form a single region, from 1 * 200 to 20000 * 200. Only
  // the value column tells the two runs apart.
  const auto region = [](const char* value) {
    return "chrom\t200\t4000000\tfg1\t1000\t.\t1\t1\t" + std::string(value) + "\t0\n";
  };
  // The two files that runs can compete for. In the second case each run gets its own result file,
  // so the region file is the only one they can meet on.
  const struct {
    std::string name;
    std::string options;   // before the arguments
    std::string shared;    // the file both runs write
    std::string firstOwn, secondOwn;
    std::string refusedLine;
  } cases[] = {
      {"ResultFile", "", "res", firstResult, secondResult, "ERROR: Unable to open file: res\n"},
      {"RegionFile", "--regions reg ", "reg", region("150"), region("151"), "ERROR: Unable to open file: reg\n"},
  };
  for (const auto& c : cases) {
    const bool ownResults = c.shared != "res";
    // Builds one background command of the shell. The program's status goes through a file because
    // the plain wait at the end does not report it; output and status are named after the
    // observation file, so the runs share only the file under test.
    const auto inBackground = [&](const std::string& obs) {
      return "{ " + shellQuoted(TESSEL_PROGRAM) + " " + c.options + obs + " params " + (ownResults ? obs + ".res" : "res") +
             " 200 20000 >" + obs + ".out; echo $? >" + obs + ".status; } & ";
    };
    const std::string run = inBackground("first") + inBackground("second") + "wait";
    int overlaps = 0;
    // Whether the runs overlap depends on timing, so one round proves little.
    for (int round = 0; round < 30; ++round) {
      // A file left from the last round could otherwise pass for this round's output.
      std::filesystem::remove(dir.file(c.shared));
      ASSERT_EQ(runIn(dir, "/bin/sh", {"-c", run}).status, 0);
      const int firstStatus = std::stoi(readFile(dir.file("first.status")));
      const int secondStatus = std::stoi(readFile(dir.file("second.status")));
      const std::string shared = readFile(dir.file(c.shared));
      ASSERT_TRUE(shared == c.firstOwn || shared == c.secondOwn)
          << c.name << " round " << round << ": a file of " << shared.size() << " bytes that is neither run's";
      // The content shows whose lines survived, and that run must have ended with 0. The other may
      // have ended with 30, or with 0 if the two did not overlap and its file was replaced.
      const bool firstWrote = shared == c.firstOwn;
      EXPECT_EQ(firstWrote ? firstStatus : secondStatus, 0) << c.name << " round " << round;
      // A refused run still prints the full success text first, because the output file is opened
      // after the model lines; the refusal follows as the last line.
      for (const auto& [status, out] : {std::pair{firstStatus, readFile(dir.file("first.out"))},
                                        std::pair{secondStatus, readFile(dir.file("second.out"))}}) {
        ASSERT_TRUE(status == 0 || status == 30) << c.name << " round " << round << ": status " << status;
        EXPECT_EQ(out, success(Tessel, Bins) + (status == 30 ? c.refusedLine : "")) << c.name << " round " << round;
      }
      overlaps += firstStatus == 30 || secondStatus == 30;
    }
    // How often the runs met is up to the machine; the promise holds either way.
    RecordProperty("RoundsWithARefusedRun" + c.name, overlaps);
  }
}

// A device is no run's own: /dev/null held locked elsewhere (as another run
// writing into it would hold it) is written all the same.
TEST(Runs, ManyRunsMayWriteIntoTheSameDevice) {
  if (!haveCommand("flock")) GTEST_SKIP() << "flock is not installed (Debian package util-linux)";
  for (const Program* p : {&Tessel, &Minus}) {
    TempDir dir;
    writeFile(dir.file("params"), p->parameters);
    writeFile(dir.file("obs"), CertainData);
    // flock holds an exclusive lock on /dev/null while the program runs and passes on its exit
    // status, so a program that insisted on a lock of its own would fail here.
    const Outcome run = runIn(dir, "flock", {"/dev/null", p->path, "obs", "params", "/dev/null", "200", "10"});
    EXPECT_EQ(run.status, 0) << p->name << ": " << run.out;
    EXPECT_EQ(run.out, success(*p, 3)) << p->name;
  }
}

// The console is progress, the result file the product: a console that cannot
// be written (a full disk, a file at its size limit, a pipe whose reader has
// gone, none at all) does not stop the run, but the run that lost its lines
// ends with 31 and says so on standard error; a refusal it cannot print goes
// there itself, with its own status.
TEST(Runs, FailedConsoleWritesDoNotStopTheRunButEndItWith31) {
  const std::string full(512, 'x');  // as much as ulimit -f 1 lets a file hold
  // The shell receives the program's path as "$0", which spares the scripts any quoting. exec puts
  // the program in the shell's place, so its status is the one the test sees.
  const struct {
    std::string name;
    std::string script;
    int status;
    std::string err;  // after the program's name and ": " for a run that lost its lines
  } consoles[] = {
      {"FullDisk", "exec \"$0\" obs params res 200 10 >/dev/full", 31,
       "standard output could not be written (No space left on device)\n"},
      {"FileSizeLimit", "ulimit -f 1; exec \"$0\" obs params res 200 10 >>console", 31,
       "standard output could not be written (File too large)\n"},
      // The reader ends before the program starts; the program's status comes back through a file.
      {"ClosedPipe", "{ sleep 0.2; \"$0\" obs params res 200 10; echo $? >status; } | true; exit $(cat status)", 31,
       "standard output could not be written (Broken pipe)\n"},
      {"Closed", "exec \"$0\" obs params res 200 10 >&-", 31, "standard output could not be written (Bad file descriptor)\n"},
      {"RefusalOnAFullDisk", "exec \"$0\" obs params missing/res 200 10 >/dev/full", 30,
       "ERROR: Unable to open file: missing/res\n"},
  };
  for (const Program* p : {&Tessel, &Minus}) {
    for (const auto& c : consoles) {
      TempDir dir;
      writeFile(dir.file("params"), p->parameters);
      writeFile(dir.file("obs"), CertainData);
      // Only FileSizeLimit appends to this file. It already stands at the limit, so not a single
      // byte may be added, and the last check of the loop confirms that.
      writeFile(dir.file("console"), full);
      const Outcome run = runIn(dir, "/bin/sh", {"-c", c.script, p->path});
      EXPECT_EQ(run.status, c.status) << p->name << " " << c.name;
      const bool lostLines = c.status == 31;
      // The program's name stands before the message about lost lines, but not before a refusal
      // that was diverted to standard error.
      EXPECT_EQ(run.err, (lostLines ? p->name + ": " : std::string()) + c.err) << p->name << " " << c.name;
      // The result is complete although the console was lost. Under the file size limit it fits as
      // well: CertainResult has 20 bytes, far below 512.
      if (lostLines) {
        EXPECT_EQ(readFile(dir.file("res")), CertainResult) << p->name << " " << c.name;
      }
      EXPECT_EQ(readFile(dir.file("console")), full) << p->name << " " << c.name;
    }
  }
}

TEST(Runs, ArraysThatCannotBeAllocatedAreRefused) {
  if (BuiltWithAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more virtual memory than ulimit -v leaves";
  for (const Program* p : {&Tessel, &Minus}) {
    TempDir dir;
    writeFile(dir.file("params"), p->parameters);
    writeFile(dir.file("obs"), CertainData);
    writeFile(dir.file("res"), OldResult);
    // 2000000000 still fits 32 bits, so the argument is accepted and the allocation has to fail.
    // The limit is in units of 1024 bytes: about 4.1e9 bytes, roughly two for each bin.
    const Outcome run = runIn(dir, p->path, {"obs", "params", "res", "200", "2000000000"}, "ulimit -v 4000000; exec ");
    // No line with the count of records: the memory is refused after the parameter lines and
    // before the observations are reported.
    EXPECT_EQ(run.out, p->parameterLines + "Unable to allocate memory for 2000000000 bins\n") << p->name;
    EXPECT_EQ(run.status, 1) << p->name;
    EXPECT_EQ(readFile(dir.file("res")), OldResult) << p->name;
  }
}

}  // namespace
