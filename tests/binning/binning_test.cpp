// tesselbin end to end: alignments, BED and bedGraph in; the output folder,
// standard error and the exit status out.
#include "programs.hpp"
#include "smalldisk.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Path of the program under test, which the build passes in as a macro. The tests run it as a
// separate process with runIn inside a fresh TempDir, name files relative to that folder, and
// judge the run by its exit status, its output streams and the files it leaves.
const std::string Bin = TESSELBIN_PROGRAM;

// chrA: 950 bp, bins 0 to 9 of 100 bp, the last one partial.
const std::string Header = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chrA\tLN:950\n@SQ\tSN:chrB\tLN:300\n";

// Builds one SAM line on chrA. The position is 1-based, as SAM has it, so 101 is offset 100 and
// falls in bin 1 of 100 bp. Sequence and qualities are "*", which leaves the CIGAR alone to give
// the length of the read. A mate position above 0 puts the mate on the same chromosome; 0 means no
// mate.
std::string record(const std::string& name, int flag, int pos, int mapq, const std::string& cigar,
                   int matePos = 0, int templateLength = 0) {
  return name + "\t" + std::to_string(flag) + "\tchrA\t" + std::to_string(pos) + "\t" + std::to_string(mapq) +
         "\t" + cigar + "\t" + (matePos > 0 ? "=" : "*") + "\t" + std::to_string(matePos) + "\t" +
         std::to_string(templateLength) + "\t*\t*\n";
}

// Tests that need a BAM skip themselves when samtools is absent, so a machine without it reports
// them as skipped and not as failed.
bool haveSamtools() { return haveCommand("samtools"); }

// Writes the SAM text and makes a BAM of it with samtools, as users make them.
std::string bamOf(const TempDir& dir, const std::string& name, const std::string& sam) {
  // The files are named relative to the test's folder, where runIn starts the command. A failure
  // of samtools is reported with EXPECT because the fatal ASSERT macros cannot be used in a
  // function that returns a value.
  writeFile(dir.file(name + ".sam"), sam);
  const Outcome made = runIn(dir, "samtools", {"view", "-b", "-o", name + ".bam", name + ".sam"});
  EXPECT_EQ(made.status, 0) << made.err;
  return name + ".bam";
}

// Reads a file of an output folder inside the test's folder, so that the tests can compare its
// whole text, including the order of its lines and the last newline.
std::string folderFile(const TempDir& dir, const std::string& folder, const std::string& name) {
  return readFile(dir.file(folder + "/" + name));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty: it would match at each new position, and the
  // loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The value of a summary.tsv row.
std::string summaryValue(const std::string& summary, const std::string& what, const std::string& of) {
  const std::string key = what + "\t" + of + "\t";
  // The newline in front ties the key to the start of a row. Without it a search for sum of chrA
  // could stop inside the row control_sum of chrA. The header line has no newline before it and so
  // cannot be found.
  const size_t at = summary.find("\n" + key);
  // A missing row gives a text that no expected value equals, so the comparison in the test fails
  // and its message names the row.
  if (at == std::string::npos) return "<no row " + what + " " + of + ">";
  // Skips the newline and the key. For sum and chrA the key is 9 characters with its two tabs, so
  // the value begins 10 characters after the match and runs to the end of that line.
  const size_t start = at + 1 + key.size();
  return summary.substr(start, summary.find('\n', start) - start);
}

// One SAM record, the options, and where it counts: the bin, or the reason it is dropped.
struct ReadCase {
  std::string name;
  std::string records;
  std::vector<std::string> options;
  int bin;             // -1: dropped
  std::string reason;  // the drop reason of summary.tsv when dropped
  bool samOnly = false;  // a record that BAM cannot hold: read as SAM
  bool bed = false;      // records are BED lines, read with --bed
  std::string note = "";  // the run's standard error; {file} is the input
};

const std::string PastTheEnd = "tesselbin: {file}: 1 read ends past its chromosome and is dropped (dropped_past_end in "
                               "summary.tsv), the first at ";

const std::vector<ReadCase> ReadCases = {
    // Single reads at their 5' end: the start of a forward read, end - 1 of a reverse one.
    {"ForwardAtItsStart", record("r", 0, 101, 60, "50M"), {}, 1, ""},
    {"ReverseAtItsEnd", record("r", 16, 101, 60, "50M"), {}, 1, ""},
    {"ReverseEndingOnABinEdge", record("r", 16, 51, 60, "50M"), {}, 0, ""},
    {"SoftClipDoesNotMoveTheStart", record("r", 0, 201, 60, "5S45M"), {}, 2, ""},
    {"DeletionLengthensTheSpan", record("r", 16, 251, 60, "40M20D10M"), {}, 3, ""},
    {"InsertionDoesNotLengthenIt", record("r", 16, 251, 60, "40M20I10M"), {}, 2, ""},
    {"SoftClipIsNotInTheSpan", record("r", 16, 271, 60, "30M20S"), {}, 2, ""},
    {"SkippedRegionIsInTheSpan", record("r", 16, 101, 60, "20M100N20M"), {}, 2, ""},
    {"FirstPosition", record("r", 0, 1, 60, "10M"), {}, 0, ""},
    {"LastPositionInThePartialBin", record("r", 16, 941, 60, "10M"), {}, 9, ""},
    // The fragment's centre: start + f/2, end - 1 - f/2, integer halving, clamped.
    {"ForwardShiftedByHalfTheFragment", record("r", 0, 41, 60, "36M"), {"--fragment-length", "121"}, 1, ""},
    {"HalfOfAnOddLengthRoundsDown", record("r", 0, 41, 60, "36M"), {"--fragment-length", "119"}, 0, ""},
    {"ReverseShiftedTowardsTheStart", record("r", 16, 301, 60, "36M"), {"--fragment-length", "200"}, 2, ""},
    {"ClampedAtTheChromosomeStart", record("r", 16, 1, 60, "50M"), {"--fragment-length", "300"}, 0, ""},
    {"ClampedAtTheChromosomeEnd", record("r", 0, 901, 60, "50M"), {"--fragment-length", "400"}, 9, ""},
    // Filters.
    {"Unmapped", "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\n", {}, -1, "unmapped"},
    {"UnmappedPlacedBesideItsMate", record("r", 4 | 1 | 8, 101, 0, "*"), {}, -1, "unmapped"},
    {"Secondary", record("r", 256, 101, 60, "50M"), {}, -1, "secondary"},
    {"Supplementary", record("r", 2048, 101, 60, "50M"), {}, -1, "supplementary"},
    {"QcFailed", record("r", 512, 101, 60, "50M"), {}, -1, "qc_failed"},
    {"Duplicate", record("r", 1024, 101, 60, "50M"), {}, -1, "duplicate"},
    {"DuplicateKept", record("r", 1024, 101, 60, "50M"), {"--keep-duplicates"}, 1, ""},
    {"MapqBelowTheMinimum", record("r", 0, 101, 19, "50M"), {"--min-mapq", "20"}, -1, "low_mapq"},
    {"MapqAtTheMinimum", record("r", 0, 101, 20, "50M"), {"--min-mapq", "20"}, 1, ""},
    {"MapqZeroKeptByDefault", record("r", 0, 101, 0, "50M"), {}, 1, ""},
    {"SecondaryBeforeDuplicate", record("r", 256 | 1024, 101, 60, "50M"), {}, -1, "secondary"},
    {"MateOfAPairCountsAlone", record("r", 1 | 2 | 128 | 16, 301, 60, "50M", 101, -250), {}, 3, ""},
    // Pairs: the first read of a proper pair counts at the fragment's centre.
    {"PairFirstReadLeftmost", record("r", 1 | 2 | 32 | 64, 101, 60, "50M", 251, 200), {"--paired"}, 2, ""},
    {"PairFirstReadRightmost", record("r", 1 | 2 | 16 | 64, 251, 60, "50M", 101, -200), {"--paired"}, 2, ""},
    {"PairOddLengthRoundsDown", record("r", 1 | 2 | 32 | 64, 101, 60, "50M", 251, 199), {"--paired"}, 1, ""},
    {"PairSecondMate", record("r", 1 | 2 | 16 | 128, 251, 60, "50M", 101, -200), {"--paired"}, -1, "second_mate"},
    {"PairNotProper", record("r", 1 | 32 | 64, 101, 60, "50M", 801, 750), {"--paired"}, -1, "not_properly_paired"},
    {"PairMateUnmapped", record("r", 1 | 2 | 8 | 64, 101, 60, "50M", 101, 0), {"--paired"}, -1,
     "not_properly_paired"},
    {"SingleReadInPairedMode", record("r", 0, 101, 60, "50M"), {"--paired"}, -1, "not_properly_paired"},
    {"PairDuplicate", record("r", 1 | 2 | 32 | 64 | 1024, 101, 60, "50M", 251, 200), {"--paired"}, -1,
     "duplicate"},
    {"PairTemplateLengthAtTheLowestInteger",
     "r\t99\tchrA\t101\t60\t50M\t=\t251\t-9223372036854775808\t*\t*\n", {"--paired"}, -1, "not_properly_paired", true},
    {"PairTemplateLengthAtTheHighestInteger",
     "r\t99\tchrA\t101\t60\t50M\t=\t251\t9223372036854775807\t*\t*\n", {"--paired"}, -1, "not_properly_paired", true},
    // A blacklist: a read counted inside an --exclude region is dropped, one beside it kept.
    {"CountedInAnExcludedRegion", record("r", 0, 101, 60, "50M"), {"--exclude", "blacklist.bed"}, -1, "excluded"},
    {"CountedBesideAnExcludedRegion", record("r", 0, 151, 60, "50M"), {"--exclude", "blacklist.bed"}, 1, ""},
    {"ExcludedAtItsFragmentCentre", record("r", 0, 1, 60, "50M"), {"--exclude", "blacklist.bed", "--fragment-length", "200"},
     -1, "excluded"},
    // A chromosome of length 0 (samtools accepts it) has no bins: left out, its reads dropped.
    {"OnAChromosomeOfLengthZero", "@SQ\tSN:chr0\tLN:0\nr\t0\tchr0\t1\t60\t10M\t*\t0\t0\t*\t*\n", {}, -1,
     "empty_chromosome"},
    // Past the chromosome's end (a few in real files): dropped, told once, whatever the input.
    {"ForwardEndingPastTheEnd", record("r", 0, 921, 60, "50M"), {}, -1, "past_end", false, false,
     PastTheEnd + "record 1: chrA:920-970 (chrA is 950 bp)\n"},
    {"ReverseEndingPastTheEnd", record("r", 16, 931, 60, "30M"), {"--fragment-length", "100"}, -1, "past_end", false, false,
     PastTheEnd + "record 1: chrA:930-960 (chrA is 950 bp)\n"},
    {"StartingPastTheEnd", record("r", 0, 1001, 60, "10M"), {}, -1, "past_end", false, false,
     PastTheEnd + "record 1: chrA:1000-1010 (chrA is 950 bp)\n"},
    {"FragmentEndingPastTheEnd", record("r", 1 | 2 | 32 | 64, 851, 60, "50M", 921, 120), {"--paired"}, -1, "past_end",
     false, false, PastTheEnd + "record 1: chrA:850-970 (chrA is 950 bp)\n"},
    {"EndingAtTheEnd", record("r", 0, 901, 60, "50M"), {}, 9, ""},
    {"BedIntervalPastTheEnd", "chrA\t900\t1000\n", {}, -1, "past_end", false, true,
     PastTheEnd + "line 1: chrA:900-1000 (chrA is 950 bp)\n"},
    {"BedIntervalAtTheEnd", "chrA\t900\t950\t.\t0\t-\n", {}, 9, "", false, true},
};

// GoogleTest finds this overload through the type's namespace and prints the case name in its
// messages. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Holds no state; it is there to tie the tests below to the parameter type, and each instance
// makes its own folder.
class ReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, CountsInItsBinOrDropsForItsReason) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed (Debian package samtools)";
  const ReadCase& c = GetParam();
  TempDir dir;
  // 100 to 150 on chrA, and a chromosome the reads do not have.
  writeFile(dir.file("blacklist.bed"), "chrA\t100\t150\tblack\nchrUn\t0\t10\n");
  std::string bam = "reads.sam";
  std::vector<std::string> args = c.options;
  if (c.bed) {
    bam = "reads.bed";
    writeFile(dir.file(bam), c.records);
    writeFile(dir.file("genome.sizes"), "chrA\t950\nchrB\t300\n");
    args.insert(args.end(), {"--bed", "--sizes", "genome.sizes"});
  } else if (c.samOnly) {
    writeFile(dir.file(bam), Header + c.records);
  } else {
    bam = bamOf(dir, "reads", Header + c.records);
  }
  for (const std::string& arg : {std::string("--bin-size"), std::string("100"), std::string("-o"), std::string("out"), bam})
    args.push_back(arg);
  const Outcome outcome = runIn(dir, Bin, args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, replaced(c.note, "{file}", bam));
  EXPECT_EQ(folderFile(dir, "out", "chrA.txt"), c.bin >= 0 ? std::to_string(c.bin) + "\t1\n" : "");
  EXPECT_EQ(folderFile(dir, "out", "chrB.txt"), "");
  const std::string summary = folderFile(dir, "out", "summary.tsv");
  EXPECT_EQ(summaryValue(summary, "seen", "treatment"), "1");
  EXPECT_EQ(summaryValue(summary, "kept", "treatment"), c.bin >= 0 ? "1" : "0");
  if (c.bin < 0) {
    EXPECT_EQ(summaryValue(summary, "dropped_" + c.reason, "treatment"), "1");
  }
  // The bins an excluded region touches, listed for the models that weigh them as missing.
  if (std::find(c.options.begin(), c.options.end(), "--exclude") != c.options.end()) {
    EXPECT_EQ(folderFile(dir, "out", "excluded.bed"), "chrA\t100\t200\n");
  }
}

// Names the instances after the cases instead of numbering them, so that one row can be picked
// with a test filter and keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Records, ReadTable, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Every kept single read of the table in one file, with the fragment length
// that each case was given, sorted by samtools: the BAM, the SAM and the CRAM
// give the same bins, and so do the same reads as BED intervals (made by
// bedtools from the BAM).
TEST(ReadFormats, BamSamCramAndBedGiveTheSameBins) {
  if (!haveSamtools() || !haveCommand("bedtools")) GTEST_SKIP() << "samtools or bedtools is not installed";
  TempDir dir;
  std::string sam = Header;
  for (const ReadCase& c : ReadCases)
    if (c.bin >= 0 && c.options.empty() && !c.bed) sam += c.records;
  writeFile(dir.file("table.sam"), sam);
  const std::string bam = "reads.bam";
  ASSERT_EQ(runIn(dir, "samtools", {"sort", "-o", bam, "table.sam"}).status, 0);
  ASSERT_EQ(runIn(dir, "samtools", {"view", "-h", "-o", "reads.sam", bam}).status, 0);
  // A reference for the CRAM: chrA and chrB of the header.
  writeFile(dir.file("ref.fa"), ">chrA\n" + std::string(950, 'A') + "\n>chrB\n" + std::string(300, 'C') + "\n");
  ASSERT_EQ(runIn(dir, "samtools", {"sort", "-O", "cram", "--reference", "ref.fa", "-o", "reads.cram", bam}).status, 0);
  ASSERT_EQ(runIn(dir, "/bin/sh", {"-c", "bedtools bamtobed -i reads.bam > reads.bed"}).status, 0);
  writeFile(dir.file("genome.sizes"), "chrA\t950\nchrB\t300\n");

  const Outcome fromBam = runIn(dir, Bin, {"--bin-size", "100", "-o", "bam", bam});
  ASSERT_EQ(fromBam.status, 0) << fromBam.err;
  const std::string expected = folderFile(dir, "bam", "chrA.txt");
  EXPECT_EQ(expected, "0\t2\n1\t3\n2\t4\n3\t2\n9\t2\n");
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"sam", {"--bin-size", "100", "-o", "sam", "reads.sam"}},
      {"cram", {"--bin-size", "100", "-o", "cram", "--reference", "ref.fa", "reads.cram"}},
      {"bed", {"--bin-size", "100", "-o", "bed", "--bed", "--sizes", "genome.sizes", "reads.bed"}},
  };
  for (const auto& [folder, args] : runs) {
    const Outcome outcome = runIn(dir, Bin, args);
    ASSERT_EQ(outcome.status, 0) << folder << ": " << outcome.err;
    EXPECT_EQ(folderFile(dir, folder, "chrA.txt"), expected) << folder;
    EXPECT_EQ(folderFile(dir, folder, "chrom.sizes"), "chrA\t950\nchrB\t300\n") << folder;
  }
}

TEST(Output, SummaryOfAWholeRun) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  TempDir dir;
  const std::string bam = bamOf(dir, "reads", Header + record("a", 0, 101, 60, "50M") +
                                                  record("b", 1024, 101, 60, "50M") + record("c", 0, 150, 60, "50M") +
                                                  "d\t0\tchrB\t11\t60\t10M\t*\t0\t0\t*\t*\n");
  const Outcome outcome = runIn(dir, Bin, {"-o", "out", "--bin-size", "100", "--chromosomes", "chrA", "--", bam});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(folderFile(dir, "out", "summary.tsv"),
            "what\tof\tvalue\n"
            "input\ttreatment\treads.bam\n"
            "seen\ttreatment\t4\n"
            "kept\ttreatment\t2\n"
            "dropped_unmapped\ttreatment\t0\n"
            "dropped_secondary\ttreatment\t0\n"
            "dropped_supplementary\ttreatment\t0\n"
            "dropped_qc_failed\ttreatment\t0\n"
            "dropped_duplicate\ttreatment\t1\n"
            "dropped_low_mapq\ttreatment\t0\n"
            "dropped_not_properly_paired\ttreatment\t0\n"
            "dropped_second_mate\ttreatment\t0\n"
            "dropped_other_chromosome\ttreatment\t1\n"
            "dropped_past_end\ttreatment\t0\n"
            "bin_size\t.\t100\n"
            "fragment_length\tgiven\t0\n"
            "records\tchrA\t1\n"
            "sum\tchrA\t2\n");
  EXPECT_EQ(folderFile(dir, "out", "chrom.sizes"), "chrA\t950\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/chrB.txt")));

  // --list-chromosomes prints that chrom.sizes and writes no folder.
  const Outcome listed = runIn(dir, Bin, {"--list-chromosomes", "--chromosomes", "chrA", "--", bam});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "chrA\t950\n");
  EXPECT_EQ(runIn(dir, Bin, {"--list-chromosomes", bam}).out, "chrA\t950\nchrB\t300\n");
  EXPECT_EQ(runIn(dir, Bin, {"--list-chromosomes", "-o", "other", bam}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("other")));
}

// Treatment: bins 0 (3 reads), 1 (2), 5 (1); control: bins 0 (2), 1 (1), 3 (1).
std::string readsAt(const std::vector<int>& bins) {
  std::string sam = Header;
  std::vector<int> sorted = bins;
  // Header declares the reads sorted by coordinate, so the bins are put in order first. Repeated
  // bins stay, as each mention stands for one read.
  std::sort(sorted.begin(), sorted.end());
  // Bin 3 gives position 311, offset 310: inside the bin and clear of its edges. With no fragment
  // length given, the read counts at its start, so the bin number alone decides.
  for (size_t i = 0; i < sorted.size(); ++i) sam += record("r" + std::to_string(i), 0, sorted[i] * 100 + 11, 60, "20M");
  return sam;
}

TEST(Control, ScaledToTheTreatmentDepthAndSubtracted) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  TempDir dir;
  const std::string treatment = bamOf(dir, "treatment", readsAt({0, 0, 0, 1, 1, 5}));
  const std::string control = bamOf(dir, "control", readsAt({0, 0, 1, 3}));
  // One run: the options to add, the expected text of chrA.txt, and the last two columns of the
  // control_scale row. With scale 1 bin 0 is 3 - 2 = 1 and bin 3 is 0 - 1 = -1. With 0.25 bin 0 is
  // 3 - round(0.5) = 2, bin 1 is 2 - round(0.25) = 2, and bin 3 comes to 0 and is left out.
  struct Scaling {
    std::vector<std::string> options;
    std::string observations;
    std::string scaleRow;
  };
  // s = 6 / 4 = 1.5: bin 0: 3 - round(3) = 0 (left out); bin 1: 2 - round(1.5) = 0 (halves away from
  // zero); bin 3: 0 - round(1.5) = -2; bin 5: 1.
  const std::vector<Scaling> scalings = {
      {{}, "3\t-2\n5\t1\n", "kept_reads\t1.5"},
      {{"--scale-control", "1"}, "0\t1\n1\t1\n3\t-1\n5\t1\n", "given\t1"},
      {{"--scale-control=0.25"}, "0\t2\n1\t2\n5\t1\n", "given\t0.25"},
  };
  // The runs share the folder out. Each one replaces the result of the run before, so the files
  // have to be read before the next pass.
  for (const Scaling& scaling : scalings) {
    std::vector<std::string> args = scaling.options;
    for (const std::string& arg : {std::string("--bin-size=100"), std::string("-o"), std::string("out"), treatment, control})
      args.push_back(arg);
    const Outcome outcome = runIn(dir, Bin, args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(folderFile(dir, "out", "chrA.txt"), scaling.observations) << scaling.scaleRow;
    const std::string summary = folderFile(dir, "out", "summary.tsv");
    // The newlines on both sides make this a match of the whole row: without the last one, an
    // expected scale of 1 would also accept 1.5.
    EXPECT_NE(summary.find("\ncontrol_scale\t" + scaling.scaleRow + "\n"), std::string::npos) << summary;
    // The tally of the control is the number of reads kept, before scaling, so it is 4 in all
    // three runs.
    EXPECT_EQ(summaryValue(summary, "kept", "control"), "4");
  }
}

// --control-counts: the treatment's counts and the control's, unscaled, in
// files of their own (the domain model's input); --replicates and
// --control-replicates pool further files, each with its own tally.
TEST(Control, CountsBesideTheTreatmentsAndReplicatesPooled) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  TempDir dir;
  // The same two files as in the scaling test, so the counts can be compared with the differences
  // there. Each role then gets a second file that adds to a bin already filled and fills at least
  // one new one.
  const std::string treatment = bamOf(dir, "treatment", readsAt({0, 0, 0, 1, 1, 5}));
  const std::string second = bamOf(dir, "second", readsAt({1, 8}));
  const std::string control = bamOf(dir, "control", readsAt({0, 0, 1, 3}));
  const std::string again = bamOf(dir, "again", readsAt({3, 9, 9}));
  const Outcome one = runIn(dir, Bin, {"--bin-size=100", "--control-counts", "-o", "one", treatment, control});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(folderFile(dir, "one", "chrA.txt"), "0\t3\n1\t2\n5\t1\n");
  // The control keeps its own counts. Bin 3, which has no treatment read, appears here as a
  // positive 1, where a difference would hold a negative value.
  EXPECT_EQ(folderFile(dir, "one", "chrA.control.txt"), "0\t2\n1\t1\n3\t1\n");
  const std::string summary = folderFile(dir, "one", "summary.tsv");
  // Records are listed bins, not reads: 0, 1 and 5 for the treatment and 0, 1 and 3 for the
  // control. The control's sum is its 4 reads.
  EXPECT_EQ(summaryValue(summary, "records", "chrA"), "3");
  EXPECT_EQ(summaryValue(summary, "control_records", "chrA"), "3");
  EXPECT_EQ(summaryValue(summary, "control_sum", "chrA"), "4");
  EXPECT_EQ(summary.find("treatment.1"), std::string::npos) << "one file a role: no rows of its own";

  const Outcome pooled = runIn(dir, Bin, {"--bin-size=100", "--control-counts", "--replicates", second,
                                          "--control-replicates", again, "-o", "pooled", treatment, control});
  ASSERT_EQ(pooled.status, 0) << pooled.err;
  // Bin 1 is 2 + 1 = 3 and bin 8 comes from the second file alone. In the control, bin 3 is 1 + 1
  // = 2 and bin 9 has the 2 reads of the replicate.
  EXPECT_EQ(folderFile(dir, "pooled", "chrA.txt"), "0\t3\n1\t3\n5\t1\n8\t1\n");
  EXPECT_EQ(folderFile(dir, "pooled", "chrA.control.txt"), "0\t2\n1\t1\n3\t2\n9\t2\n");
  const std::string rows = folderFile(dir, "pooled", "summary.tsv");
  // The row without a number is the total of its role, 6 + 2 = 8 here and 4 + 3 = 7 for the
  // control. The numbered rows start at 1 with the positional file and go on with the replicates.
  EXPECT_EQ(summaryValue(rows, "kept", "treatment"), "8");
  EXPECT_EQ(summaryValue(rows, "input", "treatment.1"), treatment);
  EXPECT_EQ(summaryValue(rows, "kept", "treatment.1"), "6");
  EXPECT_EQ(summaryValue(rows, "input", "treatment.2"), second);
  EXPECT_EQ(summaryValue(rows, "kept", "treatment.2"), "2");
  EXPECT_EQ(summaryValue(rows, "kept", "control.2"), "3");
  EXPECT_EQ(summaryValue(rows, "kept", "control"), "7");

  // Replicates without --control-counts: pooled, then the difference.
  const Outcome difference = runIn(dir, Bin, {"--bin-size=100", "--scale-control", "1", "--replicates", second,
                                              "-o", "difference", treatment, control});
  ASSERT_EQ(difference.status, 0) << difference.err;
  // Pooling comes first, then the subtraction at scale 1: bin 1 is (2 + 1) - 1 = 2, bin 3 is 0 - 1
  // = -1, and bin 8 keeps its 1.
  EXPECT_EQ(folderFile(dir, "difference", "chrA.txt"), "0\t1\n1\t2\n3\t-1\n5\t1\n8\t1\n");
  // Usage errors. The first two lack a control for options that work on one; the third has an
  // empty name between two commas, and neither a nor b needs to exist for it to be refused.
  for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--control-counts", "-o", "x", treatment}, "tesselbin: --control-counts needs a CONTROL (see tesselbin --help)"},
           {{"--control-replicates", again, "-o", "x", treatment}, "tesselbin: --control-replicates needs a CONTROL (see tesselbin --help)"},
           {{"--replicates", "a,,b", "-o", "x", treatment}, "tesselbin: --replicates holds an empty name: 'a,,b' (see tesselbin --help)"},
       }) {
    const Outcome refused = runIn(dir, Bin, args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, error + "\n");
  }
}

// A sorted BAM of every kind of record on four chromosomes (one of them
// without reads, one of length 0) and unplaced reads at its end, some
// reads past their chromosome's end: what samtools sort makes of them.
std::string mixedBam(const TempDir& dir, const std::string& name, unsigned seed) {
  const std::vector<std::pair<std::string, int>> chromosomes = {{"chrA", 950}, {"chrB", 300}, {"chrC", 20000}};
  std::string sam = "@HD\tVN:1.6\n@SQ\tSN:chrA\tLN:950\n@SQ\tSN:chrB\tLN:300\n@SQ\tSN:chrE\tLN:500\n"
                    "@SQ\tSN:chrZ\tLN:0\n@SQ\tSN:chrC\tLN:20000\n";
  std::mt19937 random(seed);
  const std::vector<int> flags = {0, 0, 0, 16, 16, 1024, 256, 2048, 512, 4 | 1 | 8, 1 | 2 | 32 | 64, 1 | 2 | 16 | 128};
  for (int k = 0; k < 3000; ++k) {
    const auto& [chromosome, length] = chromosomes[random() % 3 == 0 ? random() % 2 : 2];
    const int flag = flags[random() % flags.size()];
    const int pos = 1 + static_cast<int>(random() % static_cast<unsigned>(length + 20));
    const bool paired = (flag & 1) != 0 && (flag & 4) == 0;
    sam += "r" + std::to_string(k) + "\t" + std::to_string(flag) + "\t" + chromosome + "\t" + std::to_string(pos) + "\t" +
           std::to_string(random() % 61) + "\t" + ((flag & 4) ? "*" : random() % 5 ? "30M" : "10M5D20M") + "\t" +
           (paired ? "=\t" + std::to_string(pos + 100) + "\t" + ((flag & 16) ? "-150" : "150") : "*\t0\t0") + "\t*\t*\n";
  }
  sam += "u1\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\nu2\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\n";
  sam += "z\t0\tchrZ\t1\t60\t10M\t*\t0\t0\t*\t*\n";
  writeFile(dir.file(name + ".sam"), sam);
  EXPECT_EQ(runIn(dir, "samtools", {"sort", "-o", name + ".bam", name + ".sam"}).status, 0);
  return name + ".bam";
}

// Every file of an output folder, by name.
std::map<std::string, std::string> folderFiles(const TempDir& dir, const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(folder)))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

// An indexed BAM is read in stretches of its chromosomes on several threads:
// the folder, the notes and the status are those of the same files read whole
// without their index, whatever the options, and also where the index cannot
// be trusted (older than its BAM, or another BAM's under its name) or the data
// are damaged.
struct IndexedCase {
  std::string name;
  std::vector<std::string> options;
  std::vector<std::string> inputs;  // the treatment, and a control
  std::string damage = "";          // the BAM whose data are damaged, after it was indexed
  std::string foreignIndex = "";    // the BAM that gets control.bam's index under its name
  std::string staleIndex = "";      // the BAM written again, with other reads, after it was indexed
};

void PrintTo(const IndexedCase& c, std::ostream* out) { *out << c.name; }

const std::vector<IndexedCase> IndexedCases = {
    {"Treatment", {}, {"treatment.bam"}},
    {"TreatmentAndControl", {"--control-counts"}, {"treatment.bam", "control.bam"}},
    {"Difference", {}, {"treatment.bam", "control.bam"}},
    {"ChosenChromosomes", {"--chromosomes", "chrC,chrB"}, {"treatment.bam", "control.bam"}},
    {"FragmentLengthEstimated", {"--fragment-length", "auto"}, {"treatment.bam"}},
    {"FiltersAndExclusions", {"--min-mapq", "20", "--keep-duplicates", "--exclude", "black.bed"}, {"treatment.bam"}},
    {"Pairs", {"--paired"}, {"treatment.bam", "control.bam"}},
    {"ReplicateWithoutAnIndex", {"--replicates", "plain.bam"}, {"treatment.bam", "control.bam"}},
    {"IndexOlderThanItsBam", {}, {"treatment.bam", "control.bam"}, "", "", "treatment.bam"},
    {"AnotherBamsIndex", {}, {"treatment.bam", "control.bam"}, "", "treatment.bam"},
    {"DamagedTreatment", {}, {"treatment.bam", "control.bam"}, "treatment.bam"},
    {"DamagedControl", {"--control-counts"}, {"treatment.bam", "control.bam"}, "control.bam"},
    {"DamagedWhileTheFragmentLengthIsEstimated", {"--fragment-length", "auto"}, {"treatment.bam", "control.bam"},
     "treatment.bam"},
};

class IndexedBam : public testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedBam, ReadsAsTheWholeFileWouldBe) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  const IndexedCase& c = GetParam();
  TempDir dir;
  mixedBam(dir, "treatment", 1);
  mixedBam(dir, "control", 2);
  mixedBam(dir, "plain", 3);
  writeFile(dir.file("black.bed"), "chrC\t1000\t3000\nchrA\t0\t100\n");
  for (const std::string bam : {"treatment.bam", "control.bam"})
    ASSERT_EQ(runIn(dir, "samtools", {"index", bam}).status, 0);
  if (!c.staleIndex.empty()) {
    // Other reads under its name, written after the index.
    const std::filesystem::path bam = dir.file(c.staleIndex);
    std::filesystem::copy_file(dir.file("plain.bam"), bam, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(bam, std::filesystem::last_write_time(bam.string() + ".bai") + std::chrono::seconds(5));
  }
  if (!c.foreignIndex.empty()) std::filesystem::copy_file(dir.file("control.bam.bai"), dir.file(c.foreignIndex + ".bai"),
                                                          std::filesystem::copy_options::overwrite_existing);
  if (!c.damage.empty()) {
    // A byte of compressed data near the middle, the index made before.
    std::string data = readFile(dir.file(c.damage));
    data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x5a);
    const auto indexTime = std::filesystem::last_write_time(dir.file(c.damage + ".bai"));
    writeFile(dir.file(c.damage), data);
    std::filesystem::last_write_time(dir.file(c.damage), indexTime);
  }
  std::vector<std::string> args = {"--threads", "4", "--bin-size", "100"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto run = [&](const std::string& folder) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", folder});
    all.insert(all.end(), c.inputs.begin(), c.inputs.end());
    return runIn(dir, Bin, all);
  };
  const Outcome indexed = run("indexed");
  for (const std::string bam : {"treatment.bam", "control.bam"}) std::filesystem::remove(dir.file(bam + ".bai"));
  const Outcome whole = run("whole");
  EXPECT_EQ(indexed.status, whole.status);
  EXPECT_EQ(indexed.err, whole.err);
  if (!c.damage.empty()) {
    EXPECT_EQ(whole.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("indexed")));
    return;
  }
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto expected = folderFiles(dir, "whole");
  EXPECT_GT(summaryValue(expected.at("summary.tsv"), "kept", "treatment"), "0");
  EXPECT_EQ(folderFiles(dir, "indexed"), expected);
}

INSTANTIATE_TEST_SUITE_P(Stretches, IndexedBam, testing::ValuesIn(IndexedCases),
                         [](const testing::TestParamInfo<IndexedCase>& info) { return info.param.name; });

// Fragments of 180 bp around 150 binding sites and in the background, one read
// (36 bp, either strand) from each, sorted by position as aligners' BAM files are.
TEST(FragmentLength, AutoRecoversASimulatedLengthWithinTenPercent) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  constexpr int Length = 200000, Fragment = 180, ReadLength = 36;
  // The fixed seed gives the same reads on each run, so the estimate does not vary from one run to
  // the next.
  std::mt19937 random(7);
  // The remainder is taken by hand because the standard fixes the output of mt19937 but not that
  // of uniform_int_distribution, which may differ between standard libraries.
  auto uniform = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  std::vector<std::pair<int, bool>> reads;  // start (0-based), reverse
  auto fragmentAt = [&](int start) {
    const bool reverse = random() % 2 == 1;
    // Both strands read inwards from an end of the fragment. A reverse read therefore starts 180 -
    // 36 = 144 bp further on, which puts its 5' end on the last base of the fragment. The distance
    // between the 5' ends of the two strands is what carries the length to be recovered.
    reads.emplace_back(reverse ? start + Fragment - ReadLength : start, reverse);
  };
  for (int site = 0; site < 150; ++site) {
    // Centres keep 1000 bp from both ends of the chromosome, so no fragment of a site reaches past
    // them.
    const int centre = 1000 + uniform(Length - 2000);
    // Thirty fragments a site, their starts spread by -30 to 30 bp around the ideal one. With 150
    // sites that makes 4500 reads, against 3000 of background.
    for (int k = 0; k < 30; ++k) fragmentAt(centre - Fragment / 2 + uniform(61) - 30);
  }
  for (int k = 0; k < 3000; ++k) fragmentAt(uniform(Length - Fragment));
  // The automatic estimate refuses reads out of position order. Pairs compare by their first
  // member, the start, so a plain sort is enough.
  std::sort(reads.begin(), reads.end());
  std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chrS\tLN:" + std::to_string(Length) + "\n";
  for (const auto& [start, reverse] : reads) {
    // The starts are 0-based and SAM positions 1-based, hence the 1 added. Flag 16 marks the
    // reverse strand.
    sam += "r\t" + std::to_string(reverse ? 16 : 0) + "\tchrS\t" + std::to_string(start + 1) + "\t60\t" +
           std::to_string(ReadLength) + "M\t*\t0\t0\t*\t*\n";
  }
  TempDir dir;
  const std::string bam = bamOf(dir, "reads", sam);
  const Outcome outcome = runIn(dir, Bin, {"-o", "out", "--fragment-length", "auto", bam});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string row = summaryValue(folderFile(dir, "out", "summary.tsv"), "fragment_length", "auto");
  // If the row is missing, summaryValue returns a text that std::stoi cannot convert; it throws,
  // and the test fails there.
  const int estimate = std::stoi(row);
  // The tolerance is 180 / 10 = 18, so an estimate from 162 to 198 passes.
  EXPECT_NEAR(estimate, Fragment, Fragment / 10) << outcome.err;
  // A successful run is otherwise silent in these tests. An estimated length is told on standard
  // error, and the number there has to be the one in the summary.
  EXPECT_EQ(outcome.err, "tesselbin: fragment length " + row + ", estimated from reads.bam\n");
}

// A pile of forward reads at one position and of reverse reads at another
// (as PCR artefacts make them) is tallied per position: the estimate takes time
// linear in the reads, not in their pairs (10^10 here), and the lag of the two
// 5' ends (149 bp) is the one smoothed peak it finds.
TEST(FragmentLength, APileOfReadsAtOnePositionIsTalliedNotPaired) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chrS\tLN:100000\n";
  // All forward reads come before the reverse ones, at 1001 and 1101, so the file is in position
  // order as the estimate requires.
  for (int i = 0; i < 100000; ++i) sam += "f\t0\tchrS\t1001\t60\t50M\t*\t0\t0\t*\t*\n";
  for (int i = 0; i < 100000; ++i) sam += "r\t16\tchrS\t1101\t60\t50M\t*\t0\t0\t*\t*\n";
  TempDir dir;
  const std::string bam = bamOf(dir, "pile", sam);
  const Outcome outcome = runIn(dir, Bin, {"-o", "out", "--fragment-length", "auto", bam});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The raw lag is 1149 - 1000 = 149: the reverse reads start at offset 1100 and end with base
  // 1149. The estimate is taken from the smoothed tally, and the test pins its value of 145.
  EXPECT_EQ(summaryValue(folderFile(dir, "out", "summary.tsv"), "fragment_length", "auto"), "145");
}

// No clear peak: the estimate and its support on standard error, and the run
// goes on at the fallback length, as with that length given. The bundled
// example BAMs hold reads placed without a strand shift (150 bp fragments).
struct FallbackCase {
  std::string name;
  std::string example;  // a BAM of examples/genome, or one read when empty
  std::string note;
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class FragmentFallback : public testing::TestWithParam<FallbackCase> {};

const std::string NoClearPeak = ": no clear fragment length: the strand cross-correlation is highest at ";
const std::string Fallback = "; fragment length 200 used (give --fragment-length N)";

TEST_P(FragmentFallback, TellsTheEstimateAndTakesTheFallback) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  const FallbackCase& c = GetParam();
  TempDir dir;
  const std::string bam = c.example.empty() ? bamOf(dir, "one", Header + record("a", 0, 101, 60, "50M")) : c.example;
  if (!c.example.empty())
    std::filesystem::copy_file(std::string(TESSEL_SOURCE_DIR) + "/examples/genome/" + c.example, dir.file(bam));
  const Outcome automatic = runIn(dir, Bin, {"-o", "auto", "--fragment-length", "auto", bam});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  EXPECT_EQ(automatic.err, "tesselbin: " + bam + c.note + Fallback + "\n");
  const std::string summary = folderFile(dir, "auto", "summary.tsv");
  EXPECT_EQ(summaryValue(summary, "fragment_length", "fallback"), "200");
  const Outcome given = runIn(dir, Bin, {"-o", "given", "--fragment-length", "200", bam});
  ASSERT_EQ(given.status, 0) << given.err;
  for (const char* name : {"chr1.txt", "chr2.txt", "chrA.txt"}) {
    EXPECT_EQ(folderFile(dir, "auto", name), folderFile(dir, "given", name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    NoClearPeak, FragmentFallback,
    testing::Values(
        FallbackCase{"OneRead", "", ": no forward and reverse 5' ends 50 to 500 apart to estimate the fragment length"},
        FallbackCase{"ExampleTreatment", "treatment.bam",
                     NoClearPeak + "94 with 476 pairs of 5' ends, against 430 at the median lag (2.2 standard "
                                   "deviations above it, 5 needed)"},
        FallbackCase{"ExampleControl", "control.bam",
                     NoClearPeak + "482 with 177 pairs of 5' ends, against 143 at the median lag (2.8 standard "
                                   "deviations above it, 5 needed)"},
        FallbackCase{"ExampleReads", "reads.bam",
                     NoClearPeak + "437 with 225 pairs of 5' ends, against 190 at the median lag (2.5 standard "
                                   "deviations above it, 5 needed)"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

// bedGraphs: the grid rules, exact decimals, the difference of two files.
struct BedGraphCase {
  // Also the name of the test instance, so unique and made of letters and digits.
  std::string name;
  std::string treatment;
  // An empty text means that no control is passed at all, so an empty control file cannot be
  // expressed in this table.
  std::string control;  // none when empty
  std::map<std::string, std::string> files;  // chrom -> observation file, when the run succeeds
  // Decides which way the test goes: when it is empty the run must succeed and files is compared,
  // otherwise files is not looked at.
  std::string error;                          // the refusal otherwise ({t}: treatment, {c}: control)
};

// chrS: 7950 bp, bins 0 to 39 of 200 bp, the last one partial; chrT: bins 0 to 4.
const std::string BedGraphSizes = "chrS\t7950\nchrT\t1000\n";

// The runs give no bin size, and the expected messages show the 200 bp in force. An interval from
// 200 to 800 fills bins 1, 2 and 3. The last bin of chrS starts at 39 x 200 = 7800 and may end at
// 7950. Decimals are subtracted exactly: 0.1 - 0.3 must be -0.2, where doubles give
// -0.19999999999999998. At the upper limit 2147483647.5 is still written and 2147483648 refused.
// Line numbers in the messages count from 1.
const std::vector<BedGraphCase> BedGraphCases = {
    {"OneBinPerInterval", "chrS\t0\t200\t3\nchrS\t400\t600\t2.5\n", "", {{"chrS", "0\t3\n2\t2.5\n"}, {"chrT", ""}}, ""},
    {"SeveralBinsEachGetTheValue", "chrS\t200\t800\t4\nchrT\t0\t1000\t1\n", "",
     {{"chrS", "1\t4\n2\t4\n3\t4\n"}, {"chrT", "0\t1\n1\t1\n2\t1\n3\t1\n4\t1\n"}}, ""},
    {"PartialLastBinEndsAtTheChromosomeEnd", "chrS\t7800\t7950\t9\n", "", {{"chrS", "39\t9\n"}, {"chrT", ""}}, ""},
    {"HeaderCommentBlankAndCrlfLines",
     "track type=bedGraph name=x\nbrowser position chrS:1-100\n# comment\n\nchrS\t0\t200\t1\r\nchrS 200 400 2\n", "",
     {{"chrS", "0\t1\n1\t2\n"}, {"chrT", ""}}, ""},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "chrS\t0\t200\t1\n", "", {{"chrS", "0\t1\n"}, {"chrT", ""}}, ""},
    {"ZeroValuesLeftOut", "chrS\t0\t4000\t0\nchrS\t4000\t4200\t0.0\nchrS\t4200\t4400\t5\n", "",
     {{"chrS", "21\t5\n"}, {"chrT", ""}}, ""},
    {"ValuesAsExactDecimals", "chrS\t0\t200\t7.90\nchrS\t200\t400\t1e3\nchrS\t400\t600\t-2\nchrS\t600\t800\t+.5e-1\n", "",
     {{"chrS", "0\t7.9\n1\t1000\n2\t-2\n3\t0.05\n"}, {"chrT", ""}}, ""},
    {"AnyOrderWrittenInBinOrder", "chrT\t800\t1000\t2\nchrS\t0\t200\t1\nchrT\t0\t200\t3\n", "",
     {{"chrS", "0\t1\n"}, {"chrT", "0\t3\n4\t2\n"}}, ""},
    {"EmptyFileEveryChromosomeEmpty", "", "", {{"chrS", ""}, {"chrT", ""}}, ""},
    {"DifferencePerBin", "chrS\t400\t800\t5\nchrS\t0\t200\t2\nchrT\t0\t200\t1.5\n",
     "chrS\t0\t200\t2\nchrS\t600\t800\t1\nchrS\t1000\t1200\t3\nchrT\t0\t200\t0.25\n",
     {{"chrS", "2\t5\n3\t4\n5\t-3\n"}, {"chrT", "0\t1.25\n"}}, ""},
    {"DifferenceOfDecimalsIsExact", "chrS\t0\t200\t2.3\nchrS\t200\t400\t0.1\n", "chrS\t0\t200\t0.3\nchrS\t200\t400\t0.3\n",
     {{"chrS", "0\t2\n1\t-0.2\n"}, {"chrT", ""}}, ""},
    {"DifferenceAtTheEdgeOf32Bits", "chrS\t0\t200\t2147483647\n", "chrS\t0\t200\t-0.5\n",
     {{"chrS", "0\t2147483647.5\n"}, {"chrT", ""}}, ""},
    // Refusals: file and line.
    {"StartOffTheGrid", "chrS\t0\t200\t1\nchrS\t250\t400\t1\n", "", {},
     "tesselbin: {t}:2: interval chrS:250-400 is not on the grid of 200 bp bins"},
    {"EndOffTheGrid", "chrS\t0\t300\t1\n", "", {}, "tesselbin: {t}:1: interval chrS:0-300 is not on the grid of 200 bp bins"},
    {"BinGivenTwice", "chrS\t0\t600\t1\nchrS\t400\t800\t2\n", "", {},
     "tesselbin: {t}:2: interval chrS:400-800 overlaps an earlier line"},
    {"BinGivenTwiceInTheControl", "chrS\t0\t200\t1\n", "chrS\t0\t200\t1\nchrS\t0\t200\t1\n", {},
     "tesselbin: {c}:2: interval chrS:0-200 overlaps an earlier line"},
    {"ChromosomeNotInTheSizesFile", "chr1\t0\t200\t1\n", "", {}, "tesselbin: {t}:1: chromosome chr1 is not in genome.sizes"},
    {"PastTheChromosomeEnd", "chrT\t800\t1200\t1\n", "", {}, "tesselbin: {t}:1: interval chrT:800-1200 is past the end of chrT (1000 bp)"},
    {"TooFewFields", "chrS\t0\t200\n", "", {}, "tesselbin: {t}:1: expected chrom, start, end and value, got 'chrS\\t0\\t200'"},
    {"NotANumber", "chrS\t0\t200\tnan\n", "", {}, "tesselbin: {t}:1: value nan is not a finite decimal number"},
    {"Infinity", "chrS\t0\t200\tinf\n", "", {}, "tesselbin: {t}:1: value inf is not a finite decimal number"},
    {"BeyondADouble", "chrS\t0\t200\t1e999\n", "", {}, "tesselbin: {t}:1: value 1e999 is beyond the 32-bit range"},
    {"Beyond32Bits", "chrS\t0\t200\t2147483648\n", "", {}, "tesselbin: {t}:1: value 2147483648 is beyond the 32-bit range"},
    {"BelowThe32BitRange", "chrS\t0\t200\t-2147483649\n", "", {}, "tesselbin: {t}:1: value -2147483649 is beyond the 32-bit range"},
    {"DifferenceBeyond32Bits", "chrS\t0\t200\t2147483647\n", "chrS\t0\t200\t-1\n", {},
     "tesselbin: {c}:1: treatment - control in bin 0 of chrS is 2147483648, beyond the 32-bit range"},
    {"TooManyDecimalPlaces", "chrS\t0\t200\t1e-28\n", "", {}, "tesselbin: {t}:1: value 1e-28 has more than 27 decimal places"},
    {"NegativeStart", "chrS\t-200\t200\t1\n", "", {},
     "tesselbin: {t}:1: start and end must be non-negative integers, got -200 and 200"},
    {"EmptyInterval", "chrS\t400\t400\t1\n", "", {}, "tesselbin: {t}:1: interval chrS:400-400 is empty"},
};

// Serves the same purpose as the overload for ReadCase: messages show the case name and not raw
// bytes.
void PrintTo(const BedGraphCase& c, std::ostream* out) { *out << c.name; }

class BedGraphTable : public testing::TestWithParam<BedGraphCase> {};

TEST_P(BedGraphTable, WritesTheBinsOrRefusesTheLine) {
  const BedGraphCase& c = GetParam();
  // Each case runs twice, as plain text and compressed, and must give the same bins or the same
  // message. SCOPED_TRACE adds to a failure which of the two it was.
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "gzip" : "plain");
    // Made anew in each pass, so that the check for a missing out folder is not misled by the pass
    // before.
    TempDir dir;
    writeFile(dir.file("genome.sizes"), BedGraphSizes);
    const std::string treatment = packed ? "t.bedgraph.gz" : "t.bedgraph";
    writeFile(dir.file("t.bedgraph"), c.treatment);
    if (packed) {
      // gzip puts t.bedgraph.gz in place of t.bedgraph, so the compressed pass cannot fall back on
      // the plain file.
      ASSERT_EQ(runIn(dir, "gzip", {"t.bedgraph"}).status, 0);
    }
    std::vector<std::string> args = {"--bedgraph", "--sizes", "genome.sizes", "-o", "out", treatment};
    // The control stays plain in both passes; the second one therefore also covers a compressed
    // treatment beside an uncompressed control.
    if (!c.control.empty()) {
      writeFile(dir.file("c.bedgraph"), c.control);
      args.push_back("c.bedgraph");
    }
    const Outcome outcome = runIn(dir, Bin, args);
    if (c.error.empty()) {
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      // A chromosome without bins is in the map with an empty text, so its file is compared too.
      for (const auto& [chrom, content] : c.files) EXPECT_EQ(folderFile(dir, "out", chrom + ".txt"), content) << chrom;
    } else {
      // The treatment's name differs between the passes, so the table holds {t} and {c} and the
      // names are filled in here. The comparison is exact, which also shows that nothing else was
      // written to standard error.
      EXPECT_EQ(outcome.err, replaced(replaced(c.error, "{t}", treatment), "{c}", "c.bedgraph") + "\n");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, BedGraphTable, testing::ValuesIn(BedGraphCases),
                         [](const testing::TestParamInfo<BedGraphCase>& info) { return info.param.name; });

TEST(BedGraph, SumsOfDecimalsInTheSummary) {
  TempDir dir;
  writeFile(dir.file("genome.sizes"), BedGraphSizes);
  writeFile(dir.file("t.bedgraph"), "chrS\t0\t400\t0.7\nchrS\t400\t600\t-2.25\nchrT\t0\t200\t1\n");
  const Outcome outcome = runIn(dir, Bin, {"--bedgraph", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string summary = folderFile(dir, "out", "summary.tsv");
  // The first interval covers two bins of 200 bp, so chrS has 3 records from 2 lines. The sum
  // counts the value once per bin: 0.7 + 0.7 - 2.25 = -0.85.
  EXPECT_EQ(summaryValue(summary, "records", "chrS"), "3");
  EXPECT_EQ(summaryValue(summary, "sum", "chrS"), "-0.85");
  EXPECT_EQ(summaryValue(summary, "sum", "chrT"), "1");
  // For a bedGraph the seen count is that of the interval lines, 3 over both chromosomes, and the
  // rows of dropped reads are left out.
  EXPECT_EQ(summaryValue(summary, "seen", "treatment"), "3");
  EXPECT_EQ(summary.find("dropped_unmapped"), std::string::npos);
}

// Bad input: one line on standard error, status 1, no output folder and nothing
// left beside it, every input as it was. {dir} stands for the test's folder.
struct BadCase {
  std::string name;
  std::vector<std::string> args;
  std::string error;
  std::string limit = "";  // a shell command run before, such as ulimit -f
  std::string disk = "";   // the size of a file system of its own at disk/ ("40k"), which the run fills
  // A signal (INT, TERM, HUP) sent once the run has made its bigWig s.bw and
  // waits for its reads from the pipe fifo.bed: the run ends by that signal.
  std::string signal = "";
};

// A shell command that sends the signal to the shell's process once the
// temporary file of s.bw exists (at most 10 s on), or gives up when that
// process has ended; the program is then run with exec, as that process. (The
// leading ':' ends the list that runIn's cd begins, which would otherwise go
// to the background.)
std::string signalOnceMade(const std::string& signal) {
  return ": ; { i=0; while [ $i -lt 1000 ] && kill -0 $$ 2>/dev/null && ! ls -A | grep -q '^\\.s\\.bw\\.partial-'; do"
         " sleep 0.01; i=$((i + 1)); done; kill -" + signal + " $$ 2>/dev/null; } & ";
}

int signalNumber(const std::string& name) { return name == "INT" ? SIGINT : name == "TERM" ? SIGTERM : SIGHUP; }

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, OneLineStatusOneNoFolder) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  const BadCase& c = GetParam();
  TempDir dir;
  const SmallDisk disk(dir.file("disk"), c.disk.empty() ? "4k" : c.disk);
  if (!c.disk.empty() && !disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
  const std::string bam = bamOf(dir, "reads", Header + record("a", 0, 101, 60, "50M"));
  const std::string data = readFile(dir.file(bam));
  writeFile(dir.file("again.bam"), data);
  std::filesystem::create_symlink("reads.bam", dir.file("link.bam"));
  writeFile(dir.file("cut.bam"), data.substr(0, data.size() - 28));  // without the end-of-file block
  bamOf(dir, "other", "@SQ\tSN:chrA\tLN:951\n@SQ\tSN:chrB\tLN:300\n");
  bamOf(dir, "fewer", "@SQ\tSN:chrA\tLN:950\n");
  bamOf(dir, "nothing", Header);
  bamOf(dir, "unsorted", Header + record("b", 0, 301, 60, "50M") + record("a", 16, 101, 60, "50M"));
  bamOf(dir, "onb", Header + "b\t0\tchrB\t11\t60\t10M\t*\t0\t0\t*\t*\n");
  writeFile(dir.file("ref.fa"), ">chrA\n" + std::string(950, 'A') + "\n>chrB\n" + std::string(300, 'C') + "\n");
  EXPECT_EQ(runIn(dir, "samtools", {"view", "-C", "-T", "ref.fa", "-o", "reads.cram", bam}).status, 0);
  writeFile(dir.file("genome.sizes"), "chrA\t950\nchrB\t300\n");
  writeFile(dir.file("short.sizes"), "chrA\t950\n");
  writeFile(dir.file("controls.sizes"), "chrB\t300\nchrA.control\t300\nchrA\t950\n");
  writeFile(dir.file("bad.bed"), "chrA\t0\t100\nchrA\t100\t50\n");
  writeFile(dir.file("strand.bed"), "chrA\t0\t100\tr\t0\tx\n");
  writeFile(dir.file("unsorted.bed"), "chrA\t300\t350\nchrA\t100\t150\n");
  bamOf(dir, "comeback", Header + record("a", 0, 101, 60, "50M") + "b\t0\tchrB\t11\t60\t10M\t*\t0\t0\t*\t*\n" +
                             record("c", 0, 301, 60, "50M"));
  writeFile(dir.file("notes.txt"), "these are not reads\n");
  if (!c.signal.empty()) {
    ASSERT_EQ(::mkfifo(dir.file("fifo.bed").c_str(), 0600), 0);
  }
  writeFile(dir.file("plain"), "x");
  std::filesystem::create_directory(dir.file("mine"));
  writeFile(dir.file("mine/keep.txt"), "a folder of the user's\n");
  if (c.name.find("InsideABlock") != std::string::npos || !c.limit.empty() || !c.disk.empty()) {
    // Blocks enough for every decompression thread, cut in the middle of one,
    // with an end-of-file block after the cut.
    std::string sam = "@SQ\tSN:chrA\tLN:1000000\n";
    for (int i = 0; i < 40000; ++i) sam += record("r" + std::to_string(i), 0, 1 + i * 20, 60, "50M");
    const std::string many = readFile(dir.file(bamOf(dir, "many", sam)));
    const std::string endOfFile = many.substr(many.size() - 28);
    writeFile(dir.file("cutblock.bam"), many.substr(0, many.size() / 2) + endOfFile);
    writeFile(dir.file("cutblock2.bam"), many.substr(0, many.size() / 3) + endOfFile);
  }

  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(replaced(arg, "{dir}", dir.path().string()));
  const std::string prefix = c.limit.empty() ? "" : c.limit + "; ";
  const std::string signal = c.signal.empty() ? "" : signalOnceMade(c.signal);
  const Outcome outcome =
      runIn(dir, Bin, args, prefix + signal + "REF_PATH=http://127.0.0.1:9/%s " + (c.signal.empty() ? "" : "exec "));
  if (c.signal.empty()) {
    EXPECT_EQ(outcome.err, replaced(c.error, "{dir}", dir.path().string()) + "\n");
    EXPECT_EQ(outcome.status, 1);
  } else {
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 128 + signalNumber(c.signal));
  }
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.bw")));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(!name.starts_with(".") || name == ".stdout" || name == ".stderr") << "left behind: " << name;
  }
  EXPECT_EQ(readFile(dir.file("mine/keep.txt")), "a folder of the user's\n");
  EXPECT_EQ(readFile(dir.file(bam)), data);
  EXPECT_EQ(readFile(dir.file("again.bam")), data);
  if (disk.mounted()) {
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("disk"))) << "a partial file is left";
  }
}

const std::vector<BadCase> BadCases = {
    {"NotAnAlignmentFile", {"-o", "out", "notes.txt"}, "tesselbin: notes.txt: not an alignment file (BAM, CRAM or SAM)"},
    // chrA's control counts and chrA.control's counts would be one file.
    {"TwoChromosomesOfOneFile", {"--bed", "--sizes", "controls.sizes", "--control-counts", "-o", "out", "t.bed", "c.bed"},
     "tesselbin: controls.sizes: chromosomes chrA and chrA.control would both be written as chrA.control.txt (the "
     "control's counts of one, the counts of the other): leave one out with --chromosomes"},
    {"Missing", {"-o", "out", "none.bam"}, "tesselbin: none.bam: cannot be read (No such file or directory)"},
    {"AFolder", {"-o", "out", "mine"}, "tesselbin: mine: cannot be read (Is a directory)"},
    {"TruncatedBam", {"-o", "out", "cut.bam"}, "tesselbin: cut.bam: truncated file (its end-of-file block is missing)"},
    {"CutInsideABlockOnOneThread", {"-o", "out", "--threads", "1", "cutblock.bam"},
     "tesselbin: cutblock.bam: damaged or truncated alignment data (or a CRAM reference that does not match)"},
    {"CutInsideABlockOnFourThreads", {"-o", "out", "--threads", "4", "cutblock.bam"},
     "tesselbin: cutblock.bam: damaged or truncated alignment data (or a CRAM reference that does not match)"},
    // Treatment and control are read side by side on several threads: each
    // one's damage is found, and the treatment's is told first, as one after
    // the other tells it.
    {"ControlCutInsideABlockReadBesideTheTreatment", {"-o", "out", "--threads", "4", "many.bam", "cutblock.bam"},
     "tesselbin: cutblock.bam: damaged or truncated alignment data (or a CRAM reference that does not match)"},
    {"BothCutInsideABlockTheTreatmentFirst", {"-o", "out", "--threads", "4", "cutblock.bam", "cutblock2.bam"},
     "tesselbin: cutblock.bam: damaged or truncated alignment data (or a CRAM reference that does not match)"},
    {"CramWithoutReference", {"-o", "out", "reads.cram"},
     "tesselbin: reads.cram: a CRAM file needs its reference: give --reference FASTA"},
    {"CramReferenceMissing", {"-o", "out", "--reference", "none.fa", "reads.cram"},
     "tesselbin: none.fa: cannot be read (No such file or directory)"},
    {"UrlIsAFileName", {"-o", "out", "http://127.0.0.1:9/reads.bam"},
     "tesselbin: http://127.0.0.1:9/reads.bam: cannot be read (No such file or directory)"},
    {"ControlChromosomeOfAnotherLength", {"-o", "out", "reads.bam", "other.bam"},
     "tesselbin: reads.bam and other.bam: chromosome chrA is 950 bp long in reads.bam and 951 bp in other.bam"},
    {"ControlLacksAChromosome", {"-o", "out", "reads.bam", "fewer.bam"},
     "tesselbin: reads.bam and fewer.bam: chromosome chrB is missing from fewer.bam"},
    {"ControlLacksAChromosomeOfTheSizes", {"-o", "out", "--sizes", "genome.sizes", "reads.bam", "fewer.bam"},
     "tesselbin: reads.bam and fewer.bam: chromosome chrB is missing from fewer.bam"},
    {"ReadOnAChromosomeNotInTheSizes", {"-o", "out", "--sizes", "short.sizes", "onb.bam"},
     "tesselbin: onb.bam: chromosome chrB is not in short.sizes"},
    // Unsorted reads, refused alike whatever the fragment length, with the fix.
    {"UnsortedWithAuto", {"-o", "out", "--fragment-length", "auto", "unsorted.bam"},
     "tesselbin: unsorted.bam: record 2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it "
     "first: samtools sort)"},
    {"UnsortedWithAFixedLength", {"-o", "out", "--fragment-length", "150", "unsorted.bam"},
     "tesselbin: unsorted.bam: record 2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it "
     "first: samtools sort)"},
    {"UnsortedAtTheirFivePrimeEnds", {"-o", "out", "unsorted.bam"},
     "tesselbin: unsorted.bam: record 2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it "
     "first: samtools sort)"},
    {"UnsortedPairs", {"-o", "out", "--paired", "unsorted.bam"},
     "tesselbin: unsorted.bam: record 2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it "
     "first: samtools sort)"},
    {"UnsortedControl", {"-o", "out", "reads.bam", "unsorted.bam"},
     "tesselbin: unsorted.bam: record 2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it "
     "first: samtools sort)"},
    {"ChromosomeComesBack", {"-o", "out", "comeback.bam"},
     "tesselbin: comeback.bam: record 3: not sorted by position: reads on chrA come again after reads on chrB (sort it "
     "first: samtools sort)"},
    {"UnsortedBed", {"-o", "out", "--bed", "--sizes", "genome.sizes", "unsorted.bed"},
     "tesselbin: unsorted.bed:2: not sorted by position: a read at chrA:100 follows one at chrA:300 (sort it first: "
     "sort -k1,1 -k2,2n)"},
    {"BedLineOffTheRules", {"-o", "out", "--bed", "--sizes", "genome.sizes", "bad.bed"},
     "tesselbin: bad.bed:2: interval chrA:100-50 is empty"},
    {"BedStrand", {"-o", "out", "--bed", "--sizes", "genome.sizes", "strand.bed"},
     "tesselbin: strand.bed:1: strand must be +, - or ., got 'x'"},
    {"BedWithoutSizes", {"-o", "out", "--bed", "bad.bed"}, "tesselbin: --bed needs --sizes FILE (see tesselbin --help)"},
    {"FolderCannotBeWritten", {"-o", "plain/out", "reads.bam"},
     "tesselbin: plain/out: cannot create the output folder in plain (Not a directory)"},
    {"UsersFolderNotReplaced", {"-o", "mine", "reads.bam"},
     "tesselbin: mine: exists and is not an output folder of tesselbin (no summary.tsv in it): not replaced"},
    {"UnknownOption", {"-o", "out", "--min-mapq=5", "--fast", "reads.bam"},
     "tesselbin: unknown option --fast (see tesselbin --help)"},
    {"BadBinSize", {"-o", "out", "--bin-size", "200bp", "reads.bam"},
     "tesselbin: --bin-size must be a whole number from 1 to 2147483647, got '200bp' (see tesselbin --help)"},
    {"ThreeInputs", {"-o", "out", "reads.bam", "reads.bam", "reads.bam"},
     "tesselbin: expected TREATMENT and an optional CONTROL, got 3 inputs (see tesselbin --help)"},
    {"ChosenChromosomeNotListed", {"-o", "out", "--chromosomes", "chrA,chrZ", "reads.bam"},
     "tesselbin: reads.bam: chromosome chrZ of --chromosomes is not listed"},
    {"BeyondTheFileSizeLimit", {"-o", "out", "many.bam"},
     "tesselbin: out/chrA.txt: cannot be written (File too large)", "ulimit -f 4"},
    {"ExcludeWithBedGraph", {"-o", "out", "--bedgraph", "--sizes", "genome.sizes", "--exclude", "bad.bed", "x.bedgraph"},
     "tesselbin: --exclude applies to reads, not to --bedgraph (see tesselbin --help)"},
    {"ExcludedRegionOffTheRules", {"-o", "out", "--exclude", "bad.bed", "reads.bam"},
     "tesselbin: bad.bed:2: expected a start below the end, both non-negative integers, got 100 and 50"},
    {"EnrichmentWithoutControl", {"-o", "out", "--enrichment-bigwig", "e.bw", "reads.bam"},
     "tesselbin: --enrichment-bigwig needs a CONTROL (see tesselbin --help)"},
    {"ScaleBeyond32Bits", {"-o", "out", "--scale-control", "1e300", "reads.bam", "again.bam"},
     "tesselbin: reads.bam: bin 0 of chrA would hold 1 - 1 x 1e+300, beyond the 32-bit range (--scale-control 1e+300)"},
    {"ControlWithoutKeptReads", {"-o", "out", "reads.bam", "nothing.bam"},
     "tesselbin: nothing.bam: no kept reads, so the control cannot be scaled to the treatment (give --scale-control)"},
    // An output over an input, two outputs on one path, a file inside the
    // folder that the run replaces: refused before anything is read or written.
    {"TrackOverTheTreatment", {"-o", "out", "--bigwig", "reads.bam", "reads.bam"},
     "tesselbin: --bigwig reads.bam is the treatment reads.bam: an output cannot replace an input"},
    {"EnrichmentOverTheControl", {"-o", "out", "--enrichment-bigwig", "./again.bam", "reads.bam", "again.bam"},
     "tesselbin: --enrichment-bigwig ./again.bam is the control again.bam: an output cannot replace an input"},
    {"TrackOverTheTreatmentThroughALink", {"-o", "out", "--bigwig", "link.bam", "reads.bam"},
     "tesselbin: --bigwig link.bam is the treatment reads.bam: an output cannot replace an input"},
    {"TrackOverAReplicate", {"-o", "out", "--bigwig", "nothing.bam", "--replicates", "nothing.bam", "reads.bam"},
     "tesselbin: --bigwig nothing.bam is --replicates nothing.bam: an output cannot replace an input"},
    {"TrackOverTheSizesFile", {"-o", "out", "--sizes", "genome.sizes", "--bigwig", "genome.sizes", "reads.bam"},
     "tesselbin: --bigwig genome.sizes is --sizes genome.sizes: an output cannot replace an input"},
    {"TwoTracksOnOnePath", {"-o", "out", "--bigwig", "same.bw", "--enrichment-bigwig", "same.bw", "reads.bam", "again.bam"},
     "tesselbin: --enrichment-bigwig same.bw and --bigwig same.bw are one file: each output needs its own"},
    {"TrackOnTheFolderPath", {"-o", "out/", "--bigwig", "out", "reads.bam"},
     "tesselbin: --bigwig out and -o out are one file: each output needs its own"},
    {"TrackInsideTheFolder", {"-o", "out", "--bigwig", "out/signal.bw", "reads.bam"},
     "tesselbin: --bigwig out/signal.bw lies in the output folder out, which the run replaces whole"},
    {"InputInsideTheFolder", {"-o", "mine", "--exclude", "mine/keep.txt", "reads.bam"},
     "tesselbin: --exclude mine/keep.txt lies in the output folder mine, which the run replaces whole"},
    // A file given twice would count every read twice.
    {"ReplicateIsTheTreatment", {"-o", "out", "--replicates", "./reads.bam", "reads.bam"},
     "tesselbin: --replicates ./reads.bam is the treatment reads.bam: each file is counted once"},
    {"ControlReplicateIsTheTreatment", {"-o", "out", "--control-replicates", "reads.bam", "reads.bam", "again.bam"},
     "tesselbin: --control-replicates reads.bam is the treatment reads.bam: each file is counted once"},
    {"ControlIsTheTreatmentThroughALink", {"-o", "out", "reads.bam", "link.bam"},
     "tesselbin: the control link.bam is the treatment reads.bam: each file is counted once"},
    // A replicate lacking a chromosome would leave it to the other files alone.
    {"ReplicateLacksAChromosome", {"-o", "out", "--replicates", "fewer.bam", "reads.bam"},
     "tesselbin: reads.bam and fewer.bam: chromosome chrB is missing from fewer.bam"},
    {"ControlReplicateLacksAChromosomeOfTheSizes",
     {"-o", "out", "--sizes", "genome.sizes", "--control-replicates", "fewer.bam", "reads.bam", "again.bam"},
     "tesselbin: reads.bam and fewer.bam: chromosome chrB is missing from fewer.bam"},
    // A full disk: the write's reason, nothing left on the disk. The track
    // (45 kB, under the writer's buffer of 1 MB) fills it as it is written
    // out whole; tesselregions' tests fill a disk among the sections of a
    // larger one, and while its index and zoom levels are written.
    {"TrackFillsTheDisk", {"-o", "out", "--bin-size", "30", "--bigwig", "disk/s.bw", "many.bam"},
     "tesselbin: disk/s.bw: cannot be written (No space left on device)", "", "40k"},
    {"FolderFillsTheDisk", {"-o", "disk/out", "--bin-size", "30", "many.bam"},
     "tesselbin: disk/out/chrA.txt: cannot be written (No space left on device)", "", "40k"},
    // Ended by a signal: the scratch folder and the partial bigWig removed.
    {"EndedBySigint", {"-o", "out", "--bed", "--sizes", "genome.sizes", "--bigwig", "s.bw", "fifo.bed"}, "", "", "", "INT"},
    {"EndedBySigterm", {"-o", "out", "--bed", "--sizes", "genome.sizes", "--bigwig", "s.bw", "fifo.bed"}, "", "", "", "TERM"},
    {"EndedBySighup", {"-o", "out", "--bed", "--sizes", "genome.sizes", "--bigwig", "s.bw", "fifo.bed"}, "", "", "", "HUP"},
};

// The generated names appear as Refusals/BadInput with the case name at the end, which allows a
// filter on a single refusal.
INSTANTIATE_TEST_SUITE_P(Refusals, BadInput, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(Output, AnEarlierOutputFolderIsReplacedWholeOrKept) {
  if (!haveSamtools()) GTEST_SKIP() << "samtools is not installed";
  TempDir dir;
  const std::string first = bamOf(dir, "first", Header + record("a", 0, 101, 60, "50M"));
  const std::string second = bamOf(dir, "second", Header + record("a", 0, 301, 60, "50M"));
  // Written with a slash at the end here and without one below: both must mean the same folder, or
  // the later runs would not find the earlier output.
  ASSERT_EQ(runIn(dir, Bin, {"--bin-size", "100", "-o", "out/", first}).status, 0);
  EXPECT_EQ(folderFile(dir, "out", "chrA.txt"), "1\t1\n");
  // A failed run leaves the earlier folder as it was.
  EXPECT_EQ(runIn(dir, Bin, {"--bin-size", "100", "-o", "out", second, "none.bam"}).status, 1);
  // The failed run had a readable treatment and a missing control. The old count in bin 1 shows
  // that the folder is not touched until a run has succeeded.
  EXPECT_EQ(folderFile(dir, "out", "chrA.txt"), "1\t1\n");
  ASSERT_EQ(runIn(dir, Bin, {"--bin-size", "100", "-o", "out", second}).status, 0);
  // Bin 3 is from the second file, and the line for bin 1 is gone, so the new result replaced the
  // old one and was not merged into it.
  EXPECT_EQ(folderFile(dir, "out", "chrA.txt"), "3\t1\n");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  // A temporary or set-aside folder left by one of the three runs would raise this count.
  EXPECT_EQ(entries, 7u);  // first/second .sam/.bam, out, and the two output captures
}

// A progress line rewritten in place on a terminal (here the pty of script),
// never when standard error is a file or a pipe, and not with --quiet.
TEST(CommandLine, ProgressOnlyOnATerminal) {
  if (!haveSamtools() || !haveCommand("script")) GTEST_SKIP() << "samtools or script is not installed";
  TempDir dir;
  const std::string bam = bamOf(dir, "reads", Header + record("a", 0, 101, 60, "50M"));
  const auto onTerminal = [&](const std::string& options) {
    // script runs its command through a shell, hence the quoting of the program path. It copies
    // what the terminal receives to its own standard output, so the progress line is found in out
    // and not in err. The recording goes to /dev/null, and -e hands on the exit status of the
    // program.
    return runIn(dir, "script", {"-qec", shellQuoted(Bin) + " " + options + " -o out " + bam, "/dev/null"});
  };
  const Outcome shown = onTerminal("");
  EXPECT_EQ(shown.status, 0);
  // The line starts with a carriage return to go back over the one before, and the escape sequence
  // after it erases what a longer text would leave behind.
  EXPECT_NE(shown.out.find("\rtesselbin: counting the reads of reads.bam\x1b[K"), std::string::npos) << shown.out;
  EXPECT_TRUE(shown.out.ends_with("\r\x1b[K")) << shown.out;  // cleared at the end
  // Nothing at all may reach the terminal, which covers the erasing sequence at the end as well as
  // the progress text.
  EXPECT_EQ(onTerminal("--quiet").out, "");
  // The same run without a terminal. The folder out is there from the runs above and is replaced.
  const Outcome logged = runIn(dir, Bin, {"-o", "out", bam});
  EXPECT_EQ(logged.status, 0);
  EXPECT_EQ(logged.err, "");
}

TEST(CommandLine, HelpAndVersion) {
  TempDir dir;
  const Outcome help = runIn(dir, Bin, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: tesselbin [options] -o DIR TREATMENT [CONTROL]\n")) << help.out;
  const Outcome version = runIn(dir, Bin, {"--version"});
  EXPECT_EQ(version.out, "tesselbin 1.0.0\n");
  EXPECT_EQ(version.status, 0);
  // An answer standard output cannot take ends the run with 31.
  const Outcome full = runIn(dir, "/bin/sh", {"-c", "exec \"$0\" --help >/dev/full", Bin});
  EXPECT_EQ(full.status, 31);
  EXPECT_EQ(full.err, "tesselbin: standard output could not be written (No space left on device)\n");
}

// Coverage tracks (--coverage): a per-base pile-up of reads back into reads.
bool canWriteBigWig() { return std::system("/usr/bin/python3 -c 'import pyBigWig' 2>/dev/null") == 0; }

// Writes a bigWig of a bedGraph's intervals, with the chromosomes of a sizes file.
Outcome bigWigOf(const TempDir& dir, const std::string& sizes, const std::string& bedGraph, const std::string& bigWig) {
  const std::string script =
      "import sys, pyBigWig\n"
      "sizes = [(l.split()[0], int(l.split()[1])) for l in open(sys.argv[1]) if l.strip()]\n"
      "rows = [l.split() for l in open(sys.argv[2]) if l.strip()]\n"
      "bw = pyBigWig.open(sys.argv[3], 'w')\n"
      "bw.addHeader(sizes)\n"
      "if rows:\n"
      "    bw.addEntries([r[0] for r in rows], [int(r[1]) for r in rows], ends=[int(r[2]) for r in rows],\n"
      "                  values=[float(r[3]) for r in rows])\n"
      "bw.close()\n";
  return runIn(dir, "/usr/bin/python3", {"-c", script, sizes, bedGraph, bigWig});
}

struct CoverageCase {
  std::string name;
  std::string track;
  std::vector<std::string> options;
  std::map<std::string, std::string> files;  // chrom -> observation file, when the run succeeds
  std::string readLength;                    // summary.tsv's row: "estimated\t20"
  std::string error;                         // the refusal otherwise ({t}: the track)
  std::string note = "";                     // standard error of a run that succeeds
  bool background = true;                    // BackgroundReads after the track's lines
  std::string lone = "";                     // summary.tsv's rows of the lone reads, where shown
};

// chrS: bins 0 to 9 of 100 bp; chrT: 0 to 4; chrU, the background: five lone
// reads of 20 bp, enough for a clear read length.
const std::string CoverageSizes = "chrS\t1000\nchrT\t500\nchrU\t1000\n";
const std::string BackgroundReads = "chrU\t0\t20\t1\nchrU\t100\t120\t1\nchrU\t200\t220\t1\nchrU\t300\t320\t1\nchrU\t400\t420\t1\n";

const std::vector<CoverageCase> CoverageCases = {
    {"LoneReadsInTheBinsOfTheirCentres", "chrS\t10\t30\t1\nchrS\t190\t210\t1\nchrS\t285\t305\t1\n", {},
     {{"chrS", "0\t1\n2\t2\n"}, {"chrT", ""}}, "estimated\t20", "", "", true,
     "lone_reads\t.\t8\nlone_reads_of_length\t20\t8\n"},
    {"OverlappingReadsAddUp", "chrS\t100\t110\t1\nchrS\t110\t120\t2\nchrS\t120\t130\t1\nchrT\t0\t20\t1\nchrT\t200\t220\t1\n",
     {}, {{"chrS", "1\t2\n"}, {"chrT", "0\t1\n2\t1\n"}}, "estimated\t20", ""},
    // Three reads of one start across an edge: counted as their mass passes
    // half a read, one before the edge and two after it.
    {"PiledReadsSpreadOverAnEdge", "chrS\t95\t115\t3\nchrT\t0\t20\t1\n", {}, {{"chrS", "0\t1\n1\t2\n"}, {"chrT", "0\t1\n"}},
     "estimated\t20", ""},
    {"ZerosAndPiecesOfOneValueAreOneRun",
     "chrS\t0\t10\t0\nchrS\t10\t20\t1\nchrS\t20\t30\t1\nchrS\t30\t400\t0\nchrS\t400\t420\t1\nchrT\t0\t20\t1\n", {},
     {{"chrS", "0\t1\n4\t1\n"}, {"chrT", "0\t1\n"}}, "estimated\t20", ""},
    // A run of 1 beside coverage 2 is no lone read; ties go to the shorter length.
    {"OnlyLoneRunsCountTiesToTheShorter", "chrS\t0\t30\t1\nchrS\t30\t40\t2\nchrS\t100\t130\t1\nchrS\t300\t320\t1\n", {},
     {{"chrS", "0\t2\n1\t2\n3\t1\n"}, {"chrT", ""}}, "estimated\t20", ""},
    {"GivenReadLength", "chrS\t10\t30\t1\nchrS\t500\t540\t2\n", {"--read-length", "10"}, {{"chrS", "0\t2\n5\t8\n"}, {"chrT", ""}},
     "given\t10", "", "", true, "lone_reads\t.\t6\nlone_reads_of_length\t10\t0\n"},
    {"WholeValuesInAnyNotation", "track type=bedGraph\nchrS\t10\t30\t1.0\nchrS\t200\t220\t2e0\r\nchrS\t300\t320\t-0\n", {},
     {{"chrS", "0\t1\n2\t2\n"}, {"chrT", ""}}, "estimated\t20", ""},
    {"ChromosomeNotChosenSkipped", "chrS\t10\t30\t1\nchrT\t0\t50\t9\n", {"--chromosomes", "chrS,chrU"},
     {{"chrS", "0\t1\n"}, {"chrU", "0\t1\n1\t1\n2\t1\n3\t1\n4\t1\n"}}, "estimated\t20", ""},
    // Too few lone reads, or lone reads cut short: the coverage over its rises
    // (40 over 2; 170 over 9, where the most common lone read, 20 bp, is 2 of 6).
    {"NoLoneReadTheCoverageOverItsRises", "chrS\t10\t30\t2\n", {}, {{"chrS", "0\t2\n"}}, "rises\t20", "",
     "tesselbin: t.bw: no clear read length from lone reads (no lone read, 5 and a fifth needed): 20 bp from the "
     "coverage over its rises (give --read-length N to set it)\n",
     false},
    {"LoneReadsCutShort",
     "chrS\t0\t20\t1\nchrS\t100\t120\t1\nchrS\t200\t218\t1\nchrS\t300\t319\t1\nchrS\t400\t417\t1\nchrS\t500\t516\t1\n"
     "chrS\t600\t605\t1\nchrS\t605\t610\t2\nchrS\t610\t620\t3\nchrS\t620\t625\t2\nchrS\t625\t630\t1\n",
     {}, {{"chrS", "0\t1\n1\t1\n2\t1\n3\t1\n4\t1\n5\t1\n6\t3\n"}}, "rises\t19", "",
     "tesselbin: t.bw: no clear read length from lone reads (the most common lone read, 20 bp, is 2 of 6, 5 and a fifth "
     "needed): 19 bp from the coverage over its rises (give --read-length N to set it)\n",
     false, "lone_reads\t.\t6\nlone_reads_of_length\t19\t1\n"},
    // Refusals: file and line.
    {"NegativeCoverage", "chrS\t10\t30\t1\nchrS\t40\t60\t-1\n", {}, {}, "", "tesselbin: {t}:2: coverage -1 is negative"},
    {"NotWholeReads", "chrS\t10\t30\t0.5\n", {}, {}, "",
     "tesselbin: {t}:1: coverage 0.5 is not a whole number of reads (a normalised or averaged track: make it per base "
     "from the reads, as bedtools genomecov -bg does)"},
    {"OverlappingIntervals", "chrS\t10\t30\t1\nchrS\t20\t40\t1\n", {}, {}, "",
     "tesselbin: {t}:2: interval chrS:20-40 overlaps chrS:10-30 at line 1: a coverage track gives each position one value"},
    {"UnsortedStarts", "chrS\t100\t120\t1\nchrS\t10\t30\t1\n", {}, {}, "",
     "tesselbin: {t}:2: not sorted by position: interval chrS:10-30 follows chrS:100-120 at line 1 (sort it first: "
     "sort -k1,1 -k2,2n)"},
    {"ChromosomeAgain", "chrS\t10\t30\t1\nchrT\t10\t30\t1\nchrS\t100\t120\t1\n", {}, {}, "",
     "tesselbin: {t}:3: not sorted by position: intervals on chrS come again after chrT:10-30 at line 2 (sort it first: "
     "sort -k1,1 -k2,2n)"},
    {"ChromosomeNotInTheSizes", "chr1\t10\t30\t1\n", {}, {}, "", "tesselbin: {t}:1: chromosome chr1 is not in genome.sizes"},
    {"PastTheChromosomeEnd", "chrT\t490\t510\t1\n", {}, {}, "",
     "tesselbin: {t}:1: interval chrT:490-510 is past the end of chrT (500 bp)"},
    {"EmptyInterval", "chrS\t30\t30\t1\n", {}, {}, "", "tesselbin: {t}:1: interval chrS:30-30 is empty"},
    {"NotANumber", "chrS\t10\t30\tmany\n", {}, {}, "", "tesselbin: {t}:1: coverage many is not a number"},
    {"TooFewFields", "chrS\t10\t30\n", {}, {}, "",
     "tesselbin: {t}:1: expected chrom, start, end and coverage, got 'chrS\\t10\\t30'"},
    {"NoCoverageToEstimateFrom", "chrS\t10\t30\t0\n", {}, {}, "",
     "tesselbin: {t}: no coverage to estimate the read length from: give --read-length N", "", false},
};

void PrintTo(const CoverageCase& c, std::ostream* out) { *out << c.name; }

class CoverageTable : public testing::TestWithParam<CoverageCase> {};

// Each case as a bedGraph, gzip'd, and (where it runs) as a bigWig of the same
// intervals, whose refusals name the interval instead of the line.
TEST_P(CoverageTable, CountsTheReadsOrRefusesTheLine) {
  const CoverageCase& c = GetParam();
  std::vector<std::string> forms = {"t.bedgraph", "t.bedgraph.gz"};
  if (c.error.empty() && canWriteBigWig()) forms.push_back("t.bw");
  for (const std::string& track : forms) {
    SCOPED_TRACE(track);
    TempDir dir;
    writeFile(dir.file("genome.sizes"), CoverageSizes);
    writeFile(dir.file("t.bedgraph"), c.track + (c.background ? BackgroundReads : ""));
    if (track == "t.bedgraph.gz") {
      ASSERT_EQ(runIn(dir, "/bin/sh", {"-c", "gzip -c t.bedgraph > t.bedgraph.gz"}).status, 0);
    }
    if (track == "t.bw") {
      writeFile(dir.file("plain.bedgraph"),
                replaced(replaced(c.track, "track type=bedGraph\n", ""), "\r", "") + (c.background ? BackgroundReads : ""));
      const Outcome made = bigWigOf(dir, "genome.sizes", "plain.bedgraph", "t.bw");
      ASSERT_EQ(made.status, 0) << made.err;
    }
    std::vector<std::string> args = {"--coverage", "--sizes", "genome.sizes", "--bin-size", "100", "-o", "out", track};
    args.insert(args.begin(), c.options.begin(), c.options.end());
    const Outcome outcome = runIn(dir, Bin, args);
    if (c.error.empty()) {
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, replaced(c.note, "t.bw", track));
      for (const auto& [chrom, content] : c.files) EXPECT_EQ(folderFile(dir, "out", chrom + ".txt"), content) << chrom;
      const std::string summary = folderFile(dir, "out", "summary.tsv");
      EXPECT_NE(summary.find("\nread_length\t" + c.readLength + "\n" + c.lone), std::string::npos) << summary;
    } else {
      EXPECT_EQ(outcome.err, replaced(c.error, "{t}", track) + "\n");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, CoverageTable, testing::ValuesIn(CoverageCases),
                         [](const testing::TestParamInfo<CoverageCase>& info) { return info.param.name; });

// What a bigWig holds that a bedGraph line cannot show: values as floats, and
// its own chromosome lengths.
TEST(Coverage, BigWigValuesAndLengthsAreChecked) {
  if (!canWriteBigWig()) GTEST_SKIP() << "pyBigWig is not installed (Debian package python3-pybigwig)";
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {CoverageSizes, "chrS\t10\t30\t-2\n", "tesselbin: t.bw: interval chrS:10-30: coverage -2 is negative"},
      {CoverageSizes, "chrS\t10\t30\t0.25\n",
       "tesselbin: t.bw: interval chrS:10-30: coverage 0.25 is not a whole number of reads (a normalised or averaged "
       "track: make it per base from the reads, without normalisation)"},
      {"chrS\t2000\nchrT\t500\n", "chrS\t10\t30\t1\n",
       "tesselbin: t.bw: chromosome chrS is 2000 bp long here and 1000 bp in genome.sizes"},
      {"chrS\t1000\nchrV\t500\n", "chrV\t10\t30\t1\n", "tesselbin: t.bw: chromosome chrV is not in genome.sizes"},
  };
  for (const auto& [header, intervals, error] : cases) {
    SCOPED_TRACE(intervals);
    TempDir dir;
    writeFile(dir.file("genome.sizes"), CoverageSizes);
    writeFile(dir.file("header.sizes"), header);
    writeFile(dir.file("t.bedgraph"), intervals);
    ASSERT_EQ(bigWigOf(dir, "header.sizes", "t.bedgraph", "t.bw").status, 0);
    const Outcome outcome = runIn(dir, Bin, {"--coverage", "--sizes", "genome.sizes", "-o", "out", "t.bw"});
    EXPECT_EQ(outcome.err, error + "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
}

// A bigWig damaged in its header or in a data block is refused in one line,
// never read as a chromosome without coverage (libBigWig's own lines kept off
// standard error).
TEST(Coverage, ADamagedBigWigIsRefused) {
  if (!canWriteBigWig()) GTEST_SKIP() << "pyBigWig is not installed (Debian package python3-pybigwig)";
  TempDir dir;
  writeFile(dir.file("genome.sizes"), CoverageSizes);
  writeFile(dir.file("t.bedgraph"), "chrS\t10\t30\t1\nchrS\t200\t220\t1\n" + BackgroundReads);
  ASSERT_EQ(bigWigOf(dir, "genome.sizes", "t.bedgraph", "t.bw").status, 0);
  const std::string damage =
      "import struct, sys\n"
      "data = bytearray(open('t.bw', 'rb').read())\n"
      "first = struct.unpack('<Q', data[16:24])[0]\n"  // the data section's offset
      "cut = data[:first - 8]\n"
      "for i in range(first + 8, first + 40): data[i] ^= 0xFF\n"
      "open('block.bw', 'wb').write(data)\n"
      "open('header.bw', 'wb').write(cut)\n";
  ASSERT_EQ(runIn(dir, "/usr/bin/python3", {"-c", damage}).status, 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"header.bw", "tesselbin: header.bw: cannot be read as a bigWig (damaged or truncated)\n"},
      {"block.bw", "tesselbin: block.bw: damaged bigWig: its intervals cover 100 bases, its header 140\n"},
  };
  for (const auto& [file, error] : cases) {
    const Outcome outcome = runIn(dir, Bin, {"--coverage", "--sizes", "genome.sizes", "-o", "out", file});
    EXPECT_EQ(outcome.err, error);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
}

// The coverage of a known BAM, as bedtools genomecov -bg, a bigWig of it and
// (where deepTools is installed) bamCoverage --binSize 1 write it, gives that
// BAM's reads: every read once (the totals agree), each in the bin of its
// centre, where the BAM's path counts it with --fragment-length 50, but for a
// few reads within half a read of a bin's edge in the dense stretch, which go
// to the bin beside: the reads up to every bin's edge are those of the BAM
// within one (no error adds up), and at most 15 bins of 100 differ. The read
// length comes from the lone reads.
TEST(Coverage, ATrackOfAKnownBamGivesItsCounts) {
  if (!haveSamtools() || !haveCommand("bedtools")) GTEST_SKIP() << "samtools or bedtools is not installed";
  TempDir dir;
  std::mt19937 random(29);
  std::string sam = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chrA\tLN:50000\n";
  for (int k = 0; k < 1000; ++k) {
    // A background of lone reads and a domain of dense ones.
    const int start = k < 300 ? static_cast<int>(random() % 49950) : 20000 + static_cast<int>(random() % 6000);
    sam += "r" + std::to_string(k) + "\t" + (random() % 2 ? "16" : "0") + "\tchrA\t" + std::to_string(start + 1) +
           "\t60\t50M\t*\t0\t0\t*\t*\n";
  }
  writeFile(dir.file("reads.sam"), sam);
  writeFile(dir.file("genome.sizes"), "chrA\t50000\n");
  ASSERT_EQ(runIn(dir, "samtools", {"sort", "-o", "reads.bam", "reads.sam"}).status, 0);
  ASSERT_EQ(runIn(dir, "samtools", {"index", "reads.bam"}).status, 0);
  ASSERT_EQ(runIn(dir, "/bin/sh", {"-c", "bedtools genomecov -ibam reads.bam -bg > reads.bedGraph"}).status, 0);
  std::vector<std::string> tracks = {"reads.bedGraph"};
  if (canWriteBigWig() && bigWigOf(dir, "genome.sizes", "reads.bedGraph", "reads.bw").status == 0)
    tracks.push_back("reads.bw");
  if (haveCommand("bamCoverage") &&
      runIn(dir, "bamCoverage", {"-b", "reads.bam", "-o", "deeptools.bw", "--binSize", "1"}).status == 0)
    tracks.push_back("deeptools.bw");

  const Outcome fromBam = runIn(dir, Bin, {"--bin-size", "500", "--fragment-length", "50", "-o", "bam", "reads.bam"});
  ASSERT_EQ(fromBam.status, 0) << fromBam.err;
  const auto binsOf = [&](const std::string& folder) {
    std::vector<int> bins(100, 0);
    std::istringstream lines(folderFile(dir, folder, "chrA.txt"));
    for (int bin, count; lines >> bin >> count;) bins.at(static_cast<size_t>(bin)) = count;
    return bins;
  };
  const std::vector<int> expected = binsOf("bam");
  for (const std::string& track : tracks) {
    SCOPED_TRACE(track);
    const Outcome outcome = runIn(dir, Bin, {"--coverage", "--sizes", "genome.sizes", "--bin-size", "500", "-o", track + ".out", track});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string summary = folderFile(dir, track + ".out", "summary.tsv");
    EXPECT_EQ(summaryValue(summary, "read_length", "estimated"), "50");
    EXPECT_EQ(summaryValue(summary, "sum", "chrA"), "1000");
    const std::vector<int> counted = binsOf(track + ".out");
    int off = 0, drift = 0;
    for (size_t bin = 0; bin < counted.size(); ++bin) {
      drift += counted[bin] - expected[bin];
      EXPECT_LE(std::abs(drift), 1) << "up to the end of bin " << bin;
      off += counted[bin] != expected[bin];
    }
    EXPECT_LE(off, 15);
  }
}

// A track of reads per 50 bp bin, as bamCoverage writes by default, is read
// as coverage, with a note that names the grid: a track of reads would not
// have every bound of 1200 intervals on it.
TEST(Coverage, ATrackOnAGridOfBinsIsNoted) {
  TempDir dir;
  writeFile(dir.file("genome.sizes"), "chrG\t100000\n");
  std::string track;
  for (int k = 0; k < 1200; ++k)
    track += "chrG\t" + std::to_string(50 * k) + "\t" + std::to_string(50 * k + 50) + "\t" + std::to_string(k % 2) + "\n";
  writeFile(dir.file("binned.bedGraph"), track);
  const Outcome outcome =
      runIn(dir, Bin, {"--coverage", "--sizes", "genome.sizes", "--bin-size", "1000", "-o", "out", "binned.bedGraph"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "tesselbin: binned.bedGraph: every interval starts and ends on a multiple of 50 bp: a track of "
                         "50 bp bins holds reads per bin, not coverage per base (bamCoverage: give --binSize 1)\n");
  EXPECT_EQ(summaryValue(folderFile(dir, "out", "summary.tsv"), "read_length", "estimated"), "50");
}

// A control's track beside the treatment's: each its own read length, the
// control's counts apart (--control-counts, the domain model's input) or
// subtracted at the scale of the reads counted, or the scale given.
TEST(Coverage, AControlTrackApartOrSubtracted) {
  TempDir dir;
  writeFile(dir.file("genome.sizes"), CoverageSizes);
  // The treatment: reads of 20 bp; the control: reads of 10 bp, twice as many.
  writeFile(dir.file("t.bedgraph"), "chrS\t10\t30\t1\nchrS\t500\t540\t2\n" + BackgroundReads);
  std::string control;
  for (int k = 0; k < 9; ++k)
    control += "chrT\t" + std::to_string(50 * k) + "\t" + std::to_string(50 * k + 10) + "\t1\n";
  writeFile(dir.file("c.bedgraph"), "chrS\t500\t510\t4\n" + control + "chrU\t0\t10\t1\nchrU\t100\t110\t2\n");
  const std::vector<std::string> inputs = {"--coverage", "--sizes", "genome.sizes", "--bin-size", "100"};
  auto run = [&](std::vector<std::string> options) {
    options.insert(options.begin(), inputs.begin(), inputs.end());
    for (const char* word : {"-o", "out", "t.bedgraph", "c.bedgraph"}) options.push_back(word);
    std::filesystem::remove_all(dir.file("out"));
    const Outcome outcome = runIn(dir, Bin, options);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    return folderFile(dir, "out", "summary.tsv");
  };
  std::string summary = run({"--control-counts"});
  EXPECT_EQ(folderFile(dir, "out", "chrS.txt"), "0\t1\n5\t4\n");
  EXPECT_EQ(folderFile(dir, "out", "chrS.control.txt"), "5\t4\n");
  EXPECT_EQ(folderFile(dir, "out", "chrT.control.txt"), "0\t2\n1\t2\n2\t2\n3\t2\n4\t1\n");
  EXPECT_EQ(summaryValue(summary, "read_length", "estimated"), "20");
  EXPECT_EQ(summaryValue(summary, "control_read_length", "estimated"), "10");
  EXPECT_EQ(summaryValue(summary, "control_sum", "chrU"), "3");
  // 10 treatment reads against 16 of the control: each bin holds t - round(c x 10/16),
  // halves away from zero (4 - round(2.5) is 1).
  summary = run({});
  EXPECT_EQ(summaryValue(summary, "control_scale", "counted_reads"), "0.625");
  EXPECT_EQ(folderFile(dir, "out", "chrS.txt"), "0\t1\n5\t1\n");
  EXPECT_EQ(folderFile(dir, "out", "chrT.txt"), "0\t-1\n1\t-1\n2\t-1\n3\t-1\n4\t-1\n");
  summary = run({"--scale-control", "1"});
  EXPECT_EQ(summaryValue(summary, "control_scale", "given"), "1");
  EXPECT_EQ(folderFile(dir, "out", "chrS.txt"), "0\t1\n");
}

TEST(Coverage, CommandLineRules) {
  TempDir dir;
  writeFile(dir.file("genome.sizes"), CoverageSizes);
  writeFile(dir.file("t.bedgraph"), "chrS\t10\t30\t1\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--coverage", "-o", "out", "t.bedgraph"}, "--coverage needs --sizes FILE"},
      {{"--coverage", "--bedgraph", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--bedgraph and --coverage exclude each other"},
      {{"--read-length", "50", "--bedgraph", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--read-length applies to a coverage track (--coverage)"},
      {{"--coverage", "--read-length", "0", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--read-length must be a whole number from 1 to 1000000, got '0'"},
      {{"--coverage", "--fragment-length", "50", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--fragment-length applies to reads, not to --coverage"},
      {{"--coverage", "--bigwig", "t.bw", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--bigwig applies to reads, not to --coverage"},
      {{"--coverage", "--replicates", "t.bedgraph", "--sizes", "genome.sizes", "-o", "out", "t.bedgraph"},
       "--replicates applies to reads, not to --coverage"},
  };
  for (const auto& [args, error] : cases) {
    const Outcome outcome = runIn(dir, Bin, args);
    EXPECT_EQ(outcome.err, "tesselbin: " + error + " (see tesselbin --help)\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

}  // namespace
