// Both programs on broken, huge and hostile input: binary files, files that
// open but cannot be read, lines of 50 MB, numbers at the edges of their types,
// memory limits. A refusal prints one line and leaves everything as it was; an
// input that is merely odd gives the run its clean equivalent gives.
#include "examples.hpp"
#include "programs.hpp"
#include "testedprograms.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

namespace {

using namespace std::string_literals;

using Program = TestedProgram;

// Values whose bins are neither certain background nor certain foreground, so
// the result file shows what was read.
const std::string Observations = "1 3\n2 8\n3 150\n4 6\n6 2\n7 9\n";
const int ObservationCount = 6;
const std::string OldResult = "previous result\n";
const std::vector<std::string> StandardArgs = {"obs", "params", "res", "200", "10"};

// Memory limits in KiB: a plain run needs less than 10 MB of address space.
const std::string TightMemory = "ulimit -v 30000; exec ";


// File contents are made when a test writes them, not when the tables are
// built: some are 50 MB.
using Content = std::function<std::string(const Program&)>;
Content text(std::string content) {
  return [content](const Program&) { return content; };
}

// Bytes of a fixed generator, with the ASCII digits moved out of ASCII, so that
// no line can hold a number.
Content randomBytes(size_t size) {
  return [size](const Program&) {
    std::mt19937 random(20260101);
    std::string bytes;
    while (bytes.size() < size) {
      char c = static_cast<char>(random() & 0xff);
      if (c >= '0' && c <= '9') c = static_cast<char>(c | 0x80);
      bytes += c;
    }
    return bytes;
  };
}

// 50 MB of blanks before the record, and no line feed at all.
Content fiftyMegabyteLine(std::string record) {
  return [record](const Program&) { return std::string(50'000'000, ' ') + record; };
}

// A line of 100 000 fields: a record (or a parameter) and more numbers.
std::string wideLine(const std::string& record) {
  std::string line = record;
  for (int i = 2; i < 100'000; ++i) line += " 7";
  return line + "\n";
}

// The content in one gzip member, as gzip writes it.
Content gzipped(Content content) {
  return [content](const Program& p) { return ::gzipped(content(p)); };
}

// 1 MiB of NUL bytes, and lines of nothing else.
Content nulBytes() {
  return [](const Program&) { return std::string(1 << 20, '\0') + "\n\0\0\n"s; };
}

// A file of another compressor: its magic number, then bytes of no meaning.
Content magic(std::string number) {
  return [number](const Program&) { return number + "\x01\x02\x03 12 5\n3 4\n"; };
}

const std::string ByteOrderMark = "\xef\xbb\xbf";

struct File {
  std::string name;
  Content content;
};

enum class Only { Both, Tessel, Minus };

bool appliesTo(Only only, const Program& p) {
  return only == Only::Both || (only == Only::Tessel) == (&p == &Tessel);
}

// Writes the valid parameter and observation files and an old result, then the
// case's files over them.
void prepareFolder(const TempDir& dir, const Program& p, const std::vector<File>& files) {
  writeFile(dir.file("params"), p.parameters);
  writeFile(dir.file("obs"), Observations);
  writeFile(dir.file("res"), OldResult);
  for (const File& f : files) {
    const std::filesystem::path path = dir.file(f.name);
    std::filesystem::create_directories(path.parent_path());
    if (f.name.back() == '/')
      std::filesystem::create_directories(path);
    else
      writeFile(path.string(), f.content(p));
  }
}

// Every file below the folder with its content (folders as "/"), but for the
// captured output of the run.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().lexically_relative(dir.path()).string();
    if (name == ".stdout" || name == ".stderr") continue;
    files[name] = entry.is_directory() ? "/" : readFile(entry.path().string());
  }
  return files;
}

// ---------------------------------------------------------------------------
// Refusals: one line after the lines of the steps before, a non-zero status,
// nothing written or created.

// How far the run got before its line.
enum class Reached { Start, Observations, Records, Sampler };

std::string printedBefore(const Program& p, Reached reached, int records) {
  switch (reached) {
    case Reached::Start: return "";
    case Reached::Observations: return p.parameterLines;
    case Reached::Records: return p.parameterLines + counted(records);
    case Reached::Sampler: return p.parameterLines + counted(records) + p.modelLines;
  }
  return "";
}

struct Refusal {
  std::string name;
  Only only;
  std::vector<File> files;
  std::vector<std::string> args;
  Reached reached;
  int records;
  std::string line;
  int status = 1;
  std::string prefix = "";   // before the program in the shell command
  std::string written = "";  // a result file the run had begun to write
};

std::vector<Refusal> refusals() {
  const auto obs = [](std::string content) { return std::vector<File>{{"obs", text(std::move(content))}}; };
  const auto params = [](Content content) { return std::vector<File>{{"params", std::move(content)}}; };
  const auto args = [](std::string o, std::string p, std::string r, std::string chromosomeSize = "10") {
    return std::vector<std::string>{std::move(o), std::move(p), std::move(r), "200", std::move(chromosomeSize)};
  };
  const std::string noNumber = "No number on line 1 of parameter file ";
  std::string manyCertainBins;  // 500 result lines, 6 kB
  for (int bin = 500; bin < 1000; ++bin) manyCertainBins += std::to_string(bin) + " 150\n";
  return {
      {"RandomBytesAsParameterFile", Only::Both, params(randomBytes(65536)), StandardArgs, Reached::Start, 0,
       noNumber + "params"},
      {"NulBytesAsParameterFile", Only::Both, params(text(std::string(4096, '\0') + "\n1\n")), StandardArgs,
       Reached::Start, 0, noNumber + "params"},
      {"DevNullAsParameterFile", Only::Both, {}, args("obs", "/dev/null", "res"), Reached::Start, 0,
       noNumber + "/dev/null"},
      {"FolderAsParameterFile", Only::Both, {{"folder/", {}}}, args("obs", "folder", "res"), Reached::Start, 0,
       "Error opening input parameter filefolder"},
      {"FolderAsObservationFile", Only::Both, {{"folder/", {}}}, args("folder", "params", "res"),
       Reached::Observations, 0, "Error opening input filefolder"},
      {"FolderAsResultFile", Only::Both, {{"folder/", {}}}, args("obs", "params", "folder"), Reached::Sampler,
       ObservationCount, "ERROR: Unable to open file: folder", 30},
      {"ResultPathThroughAFile", Only::Both, {}, args("obs", "params", "obs/res"), Reached::Sampler,
       ObservationCount, "ERROR: Unable to open file: obs/res", 30},
      {"EmptyParameterFileName", Only::Both, {}, args("obs", "", "res"), Reached::Start, 0,
       "Error opening input parameter file"},
      {"EmptyObservationFileName", Only::Both, {}, args("", "params", "res"), Reached::Observations, 0,
       "Error opening input file"},
      {"EmptyResultFileName", Only::Both, {}, args("obs", "params", ""), Reached::Sampler, ObservationCount,
       "ERROR: Unable to open file: ", 30},
      // Files that open but whose first read fails.
      {"UnreadableParameterFile", Only::Both, {}, args("obs", "/proc/self/mem", "res"), Reached::Start, 0,
       "Error opening input parameter file/proc/self/mem"},
      {"UnreadableObservationFile", Only::Both, {}, args("/proc/self/mem", "params", "res"), Reached::Observations,
       0, "Error opening input file/proc/self/mem"},
      // Another run holds the result file (a lock that this shell keeps on it).
      {"LockedResultFile", Only::Both, {}, StandardArgs, Reached::Sampler, ObservationCount,
       "ERROR: Unable to open file: res", 30, "exec 9>>res && flock -x 9 && exec "},
      // Files of other compressors, refused before they can be read as text.
      {"XzObservationFile", Only::Both, {{"obs", magic("\xfd" "7zXZ"s + '\0')}}, StandardArgs,
       Reached::Observations, 0, "Unsupported compression (xz) in obs"},
      {"Bzip2ObservationFile", Only::Both, {{"obs", magic("BZh9")}}, StandardArgs, Reached::Observations, 0,
       "Unsupported compression (bzip2) in obs"},
      {"ZstdObservationFile", Only::Both, {{"obs", magic("\x28\xb5\x2f\xfd")}}, StandardArgs,
       Reached::Observations, 0, "Unsupported compression (zstd) in obs"},
      {"ZstdSkippableFrameFirst", Only::Both, {{"obs", magic("\x50\x2a\x4d\x18")}}, StandardArgs,
       Reached::Observations, 0, "Unsupported compression (zstd) in obs"},
      {"Lz4ObservationFile", Only::Both, {{"obs", magic("\x04\x22\x4d\x18")}}, StandardArgs,
       Reached::Observations, 0, "Unsupported compression (lz4) in obs"},
      {"Lz4LegacyObservationFile", Only::Both, {{"obs", magic("\x02\x21\x4c\x18")}}, StandardArgs,
       Reached::Observations, 0, "Unsupported compression (lz4) in obs"},
      {"XzParameterFile", Only::Both, params(magic("\xfd" "7zXZ"s + '\0')), StandardArgs, Reached::Start, 0,
       "Unsupported compression (xz) in params"},
      {"Lz4ParameterFile", Only::Both, params(magic("\x04\x22\x4d\x18")), StandardArgs, Reached::Start, 0,
       "Unsupported compression (lz4) in params"},
      // Bin indices and values at the edges of their types.
      {"HighestIndex", Only::Both, obs("3 4\n2147483647 5\n"), StandardArgs, Reached::Records, 2,
       "2147483647 **2"},
      {"LowestIndex", Only::Both, obs("3 4\n-2147483648 5\n"), StandardArgs, Reached::Records, 2,
       "-2147483648 **2"},
      {"ValueOf1e300", Only::Both, obs("3 1e300\n"), StandardArgs, Reached::Records, 1,
       "Value out of range at bin 3"},
      {"ValueOfMinus1e300", Only::Both, obs("3 -1e300\n"), StandardArgs, Reached::Records, 1,
       "Value out of range at bin 3"},
      {"FirstFailingRecordIsReported", Only::Both, obs("5 1e300\n20 1\n"), StandardArgs, Reached::Records, 2,
       "Value out of range at bin 5"},
      {"LowestStorableValueIsANegativeCount", Only::Tessel, obs("3 -2147483648.9\n"), StandardArgs,
       Reached::Records, 1, "Negative count -2147483648 at bin 3"},
      // A file size limit stops the result file part-way: the write fails
      // like one to a full disk, and the signal it raises must not end the run.
      {"ResultBeyondTheFileSizeLimit", Only::Both, obs(manyCertainBins), args("obs", "params", "new.res", "1000"),
       Reached::Sampler, 500, "ERROR: Unable to write file: new.res", 30, "ulimit -f 1; exec ", "new.res"},
      // Memory that cannot be had: refused, never a crash.
      {"ChromosomeSizeAtTheTopOf32Bits", Only::Both, {}, args("obs", "params", "res", "2147483647"),
       Reached::Observations, 0, "Unable to allocate memory for 2147483647 bins", 1, "ulimit -v 1000000; exec "},
      // 200 million bins: the states and the probabilities (2.4 GB) fit into
      // 2.8 GB, the sampler's bin values (0.8 GB more) do not.
      {"BinValuesCannotBeAllocated", Only::Both, {}, args("obs", "params", "res", "200000000"), Reached::Records,
       ObservationCount, "Unable to allocate memory for 200000000 bins", 1, "ulimit -v 2800000; exec "},
      {"ParameterLineBeyondTheMemoryLimit", Only::Both, params(fiftyMegabyteLine("1")), StandardArgs,
       Reached::Start, 0, "Unable to allocate memory for the lines of parameter file params", 1, TightMemory},
      {"ObservationLineBeyondTheMemoryLimit", Only::Both, {{"obs", fiftyMegabyteLine("3 4")}}, StandardArgs,
       Reached::Observations, 0, "Unable to allocate memory for the records of obs", 1, TightMemory},
      // Files without end: read until the memory runs out, never for ever.
      {"EndlessParameterFile", Only::Both, {}, args("obs", "/dev/zero", "res"), Reached::Start, 0,
       "Unable to allocate memory for the lines of parameter file /dev/zero", 1, TightMemory},
      {"EndlessObservationFile", Only::Both, {}, args("/dev/zero", "params", "res"), Reached::Observations, 0,
       "Unable to allocate memory for the records of /dev/zero", 1, TightMemory},
  };
}

struct RefusalRun {
  Refusal refusal;
  const Program* program;
};

void PrintTo(const RefusalRun& r, std::ostream* os) { *os << r.program->name << "_" << r.refusal.name; }

std::vector<RefusalRun> refusalRuns() {
  std::vector<RefusalRun> runs;
  for (const Program* p : {&Tessel, &Minus})
    for (const Refusal& r : refusals())
      if (appliesTo(r.only, *p)) runs.push_back({r, p});
  return runs;
}

class Refusals : public testing::TestWithParam<RefusalRun> {};

TEST_P(Refusals, OneLineAndNothingWritten) {
  const Refusal& c = GetParam().refusal;
  const Program& p = *GetParam().program;
  if (c.prefix.find("ulimit -v") != std::string::npos && BuiltWithAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than ulimit -v leaves";
  TempDir dir;
  prepareFolder(dir, p, c.files);
  const auto before = snapshot(dir);

  const Outcome run = runIn(dir, p.path, c.args, c.prefix);
  EXPECT_EQ(run.out, printedBefore(p, c.reached, c.records) + c.line + "\n");
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  auto after = snapshot(dir);
  if (!c.written.empty()) after.erase(c.written);
  EXPECT_EQ(after, before) << "a refused run changed or created a file";
}

INSTANTIATE_TEST_SUITE_P(Table, Refusals, testing::ValuesIn(refusalRuns()),
                         [](const testing::TestParamInfo<RefusalRun>& info) {
                           return info.param.program->name + "_" + info.param.refusal.name;
                         });

// A chromosome whose per-bin arrays (16 bytes a bin) exceed the machine's
// memory and swap is refused where the allocation fails, not killed by the
// kernel once the run writes them: after the states and probabilities (12
// bytes a bin) when they still fit, before the record count line when not.
TEST(MemoryOfTheMachine, ChromosomeBeyondItIsRefused) {
  std::ifstream meminfo("/proc/meminfo");
  uint64_t machine = 0;
  for (std::string field; meminfo >> field;) {
    uint64_t kilobytes;
    if ((field == "MemTotal:" || field == "SwapTotal:") && meminfo >> kilobytes) machine += kilobytes * 1024;
  }
  constexpr uint64_t Bins = 2147483647;
  if (machine >= 16 * Bins) GTEST_SKIP() << "the machine holds the per-bin arrays of 2147483647 bins";
  for (const Program* p : {&Tessel, &Minus}) {
    TempDir dir;
    prepareFolder(dir, *p, {});
    const auto before = snapshot(dir);
    const Outcome run = runIn(dir, p->path, {"obs", "params", "res", "200", "2147483647"});
    const std::string refused = "Unable to allocate memory for 2147483647 bins\n";
    const std::string early = p->parameterLines + refused;
    const std::string late = p->parameterLines + counted(ObservationCount) + refused;
    // A control group may hold less than the machine: then the early refusal.
    EXPECT_TRUE(run.out == early || (machine >= 12 * Bins && run.out == late)) << p->name << ": " << run.out;
    EXPECT_EQ(run.status, 1) << p->name;
    EXPECT_EQ(snapshot(dir), before) << p->name;
  }
}

// ---------------------------------------------------------------------------
// Odd input that is still input: the run prints and writes exactly what the
// run on its clean equivalent does, at the same frozen second.

struct Equivalent {
  std::string name;
  Only only;
  std::vector<File> files;
  std::vector<File> clean;
  int records;  // in the clean observation file
  std::vector<std::string> args = StandardArgs;
  std::string prefix = "";  // before the program in the shell command
  std::string notes = "";   // on standard error, for values whose fraction was truncated
};

std::string fractionNote(int truncated, int records) {
  return "Note: " + std::to_string(truncated) + " of " + std::to_string(records) +
         " values had a fraction and were truncated toward zero\n";
}

std::vector<Equivalent> equivalents() {
  const auto obs = [](Content content) { return std::vector<File>{{"obs", std::move(content)}}; };
  const auto params = [](Content content) { return std::vector<File>{{"params", std::move(content)}}; };
  const Content validParameters = [](const Program& p) { return p.parameters; };
  const Content crlfParameters = [](const Program& p) {
    std::string crlf;
    for (char c : p.parameters) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
  };
  // The valid lines, then lines that are never read: numbers, words, bytes.
  const Content tenThousandLines = [](const Program& p) {
    std::string lines = p.parameters;
    for (auto i = std::count(lines.begin(), lines.end(), '\n'); i < 10'000; ++i)
      lines += i % 3 ? "0\n" : "x\x01\xff\n";
    return lines;
  };
  const Content wideFirstLine = [](const Program& p) {
    const size_t end = p.parameters.find('\n');
    return wideLine(p.parameters.substr(0, end)) + p.parameters.substr(end + 1);
  };
  std::vector<Equivalent> cases = {
      // A byte-order mark at the very start of a file is skipped; anywhere
      // else it is a byte of the line like any other.
      {"ByteOrderMarkBeforeObservations", Only::Both, obs(text(ByteOrderMark + Observations)), {},
       ObservationCount},
      {"ByteOrderMarkBeforeParameters", Only::Both, params([](const Program& p) { return ByteOrderMark + p.parameters; }),
       params(validParameters), ObservationCount},
      {"ByteOrderMarkInsideGzip", Only::Both, obs(gzipped(text(ByteOrderMark + Observations))), {}, ObservationCount},
      {"ByteOrderMarkOnlyAtTheStart", Only::Both, obs(text(ByteOrderMark + "3 4\n" + ByteOrderMark + "5 6\n")),
       obs(text("3 4\n")), 1},
      {"ByteOrderMarkAlone", Only::Both, obs(text(ByteOrderMark)), obs(text("")), 0},
      // Text that begins like a magic number but is none.
      {"TextStartingWithBZh", Only::Both, obs(text("BZh header\n3 4\n")), obs(text("3 4\n")), 1},
      {"CompressedParameterFile", Only::Both, params(gzipped(validParameters)), params(validParameters),
       ObservationCount},
      {"RandomBytesAsObservationFile", Only::Both, obs(randomBytes(65536)), obs(text("")), 0},
      {"NulBytesAsObservationFile", Only::Both, obs(nulBytes()), obs(text("")), 0},
      {"NulBytesAroundRecords", Only::Both, obs(text("5 3\0junk\n\0 8 1\n7 2\0\n"s)), obs(text("5 3\n7 2\n")), 2},
      {"DevNullAsObservationFile", Only::Both, {}, obs(text("")), 0, {"/dev/null", "params", "res", "200", "10"}},
      {"FiftyMegabyteLineWithoutLineFeed", Only::Both, obs(fiftyMegabyteLine("3 4")), obs(text("3 4\n")), 1},
      // 50 kB that inflate to the 50 MB line.
      {"CompressedFiftyMegabyteLine", Only::Both, obs(gzipped(fiftyMegabyteLine("3 4"))), obs(text("3 4\n")), 1},
      {"LineOfHundredThousandFields", Only::Both, obs(text(wideLine("3 4") + "5 6\n")), obs(text("3 4\n5 6\n")),
       2},
      {"ParameterLineOfHundredThousandFields", Only::Both, params(wideFirstLine), params(validParameters),
       ObservationCount},
      {"ParameterFileOfTenThousandLines", Only::Both, params(tenThousandLines), params(validParameters),
       ObservationCount},
      {"CrlfFiles", Only::Both,
       {{"params", crlfParameters}, {"obs", text("bin\tcount\r\n3 4\r\n\r\n5 6\r\n")}},
       {{"params", validParameters}, {"obs", text("3 4\n5 6\n")}}, 2},
      // Carriage returns alone do not end lines: the file is one line.
      {"CarriageReturnsOnly", Only::Both, obs(text("3 4\r5 6\r7 8\r")), obs(text("3 4\n")), 1},
      {"IndicesBeyond32BitsAreNotRecords", Only::Both, obs(text("2147483648 5\n3 4\n-2147483649 5\n")),
       obs(text("3 4\n")), 1},
      {"ValuesThatAreNoNumbersAreNotRecords", Only::Both, obs(text("3 nan\n4 inf\n5 -1e999\n6 1e-320\n7 4\n")),
       obs(text("6 0\n7 4\n")), 2},
      // A plain decimal fraction below the smallest double reads as 0.
      {"FractionBelowTheSmallestDouble", Only::Both, obs(text("2 150.5\n3 0." + std::string(400, '0') + "1\n")),
       obs(text("2 150.5\n3 0\n")), 2},
      // Read through a pipe, as from a process substitution; the compressed
      // file arrives one byte first, then the rest.
      {"ObservationsThroughAPipe", Only::Both, {}, {}, ObservationCount, {"pipe", "params", "res", "200", "10"},
       "mkfifo pipe && { cat obs > pipe & }; "},
      {"CompressedObservationsThroughAPipe", Only::Both, {{"obs.gz", gzipped(text(Observations))}}, {},
       ObservationCount, {"pipe", "params", "res", "200", "10"},
       "mkfifo pipe && { { head -c 1 obs.gz; sleep 0.2; tail -c +2 obs.gz; } > pipe & }; "},
      {"HighestStorableValue", Only::Both, obs(text("3 2147483647.9\n4 5\n")), obs(text("3 2147483647\n4 5\n")), 2},
      {"LowestStorableDifferenceWeighsAsZero", Only::Minus, obs(text("3 -2147483648.9\n4 5\n")),
       obs(text("3 0\n4 5\n")), 2},
  };
  // 1e-320, 150.5, 2147483647.9 and -2147483648.9 lose a fraction; -2147483648 is negative.
  for (Equivalent& c : cases) {
    if (c.name == "ValuesThatAreNoNumbersAreNotRecords" || c.name == "HighestStorableValue" ||
        c.name == "FractionBelowTheSmallestDouble")
      c.notes = fractionNote(1, 2);
    if (c.name == "LowestStorableDifferenceWeighsAsZero")
      c.notes = fractionNote(1, 2) + "Note: 1 of 2 values were negative and weighed as 0\n";
  }
  return cases;
}

struct EquivalentRun {
  Equivalent equivalent;
  const Program* program;
};

void PrintTo(const EquivalentRun& r, std::ostream* os) { *os << r.program->name << "_" << r.equivalent.name; }

std::vector<EquivalentRun> equivalentRuns() {
  std::vector<EquivalentRun> runs;
  for (const Program* p : {&Tessel, &Minus})
    for (const Equivalent& e : equivalents())
      if (appliesTo(e.only, *p)) runs.push_back({e, p});
  return runs;
}

class Equivalents : public testing::TestWithParam<EquivalentRun> {
 protected:
  void SetUp() override {
    if (!haveCommand("faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  }
};

TEST_P(Equivalents, RunAsOnTheCleanInput) {
  const Equivalent& c = GetParam().equivalent;
  const Program& p = *GetParam().program;
  TempDir odd, clean;
  prepareFolder(odd, p, c.files);
  prepareFolder(clean, p, c.clean);

  const Outcome expected = runIn(clean, p.path, StandardArgs, frozenAt(FrozenTime));
  ASSERT_EQ(expected.out, p.parameterLines + counted(c.records) + p.modelLines);
  ASSERT_EQ(expected.status, 0);
  const Outcome run = runIn(odd, p.path, c.args, c.prefix + frozenAt(FrozenTime));
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, c.notes);
  EXPECT_EQ(readFile(odd.file("res")), readFile(clean.file("res")));
}

INSTANTIATE_TEST_SUITE_P(Table, Equivalents, testing::ValuesIn(equivalentRuns()),
                         [](const testing::TestParamInfo<EquivalentRun>& info) {
                           return info.param.program->name + "_" + info.param.equivalent.name;
                         });

}  // namespace
