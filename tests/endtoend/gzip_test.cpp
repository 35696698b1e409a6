// Gzip-compressed observation files: read transparently, refused when damaged.
#include "examples.hpp"
#include "programs.hpp"
#include "tempdir.hpp"

#include <gtest/gtest.h>

namespace {

// Runs each example program on its observation file compressed in several ways and compares exit
// status, console text and result file with a run on the plain text; damaged copies must end in
// status 1 with a refusal line and no result. The Gzip tests write their inputs into a temporary
// directory, start the program there and read its files back. This table feeds both that suite and
// the help test at the end, so a program added here gets all of them.
const ExampleRun Programs[] = {CountExample, DifferenceExample};

// The runs are seeded by --seed, not by a frozen clock: faketime's
// preloaded condition-variable wrappers and htslib's BGZF reader threads
// together make ThreadSanitizer report a double lock inside htslib now and then.
class Gzip : public testing::TestWithParam<ExampleRun> {
 protected:
  // Both names are relative to dir, so refusals print them just as the tests spell them. Seed,
  // sizes and parameters are fixed, which leaves the observation file as the only difference
  // between two runs.
  Outcome run(const std::string& observations, const std::string& result) {
    return runIn(dir, GetParam().program,
                 {"--seed", "20240101", observations, GetParam().parameters, result, "200", "5000"});
  }
  // A new fixture is made for each test and program, so no run sees another's files.
  TempDir dir;
};

TEST_P(Gzip, CompressedFilesGiveTheSameRunAsPlainText) {
  const std::string text = readFile(GetParam().observations);
  writeFile(dir.file("plain.txt"), text);
  writeFile(dir.file("one.gz"), gzipped(text));
  // Several members, as bgzip writes: split inside a line.
  const size_t half = text.size() / 2 + 3;
  // The empty member in the middle yields no bytes, which a reader must not take for the end of
  // the file.
  writeFile(dir.file("members.gz"), gzipped(text.substr(0, half)) + gzipped("") + gzipped(text.substr(half)));
  // Zero bytes after the last member, as tape and transfer tools pad a file.
  writeFile(dir.file("padded.gz"), gzipped(text) + std::string(70000, '\0'));

  // The plain run is the reference, so the test stops if it fails: two failed runs could agree as
  // well.
  const Outcome plain = run("plain.txt", "plain.res");
  ASSERT_EQ(plain.status, 0) << plain.out;
  for (const char* name : {"one.gz", "members.gz", "padded.gz"}) {
    const Outcome compressed = run(name, std::string(name) + ".res");
    EXPECT_EQ(compressed.status, 0) << name;
    EXPECT_EQ(compressed.out, plain.out) << name;
    EXPECT_EQ(readFile(dir.file(std::string(name) + ".res")), readFile(dir.file("plain.res"))) << name;
  }
}

TEST_P(Gzip, DamagedFilesAreRefusedNotReadShort) {
  const std::string compressed = gzipped(readFile(GetParam().observations));
  std::string flipped = compressed;
  // XOR with a nonzero value changes each of the 20 bytes and keeps the length. The indexes are
  // not checked, so the compressed example has to be at least 60 bytes long.
  for (size_t i = 40; i < 60; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x55);
  // Zero bytes alone after the last member are padding and accepted above; anything that follows
  // them is refused, even a whole valid member. The last case is nothing but the two bytes that
  // mark a gzip file.
  const std::pair<std::string, std::string> damaged[] = {
      {"cut.gz", compressed.substr(0, compressed.size() / 2)},
      {"tail.gz", compressed.substr(0, compressed.size() - 4)},  // the length check is missing
      {"flipped.gz", flipped},
      {"garbage.gz", compressed + "trailing text"},
      {"zeros-then-text.gz", compressed + std::string(100, '\0') + "x"},
      {"zeros-then-member.gz", compressed + std::string(100, '\0') + compressed},
      {"header.gz", "\x1f\x8b"},
  };
  // This program prints its parameter lines before it reaches the observations, so they come ahead
  // of the refusal.
  const std::string before = GetParam().name == "tesselminus" ? "1 6 1 1\n800 4\n" : "";
  for (const auto& [name, content] : damaged) {
    writeFile(dir.file(name), content);
    // Written anew for each case, so that a run that empties or replaces the result before it has
    // read all its input is noticed.
    writeFile(dir.file("res"), "old result\n");
    const Outcome refused = run(name, "res");
    EXPECT_EQ(refused.out, before + "Corrupt or truncated gzip file " + name + "\n") << name;
    EXPECT_EQ(refused.status, 1) << name;
    EXPECT_EQ(readFile(dir.file("res")), "old result\n") << name;
  }
}

// Files of BGZF blocks as bgzip writes them (read on several threads when
// there are several): the same run as the text, and the same refusals of
// damaged blocks as any gzip file.
TEST_P(Gzip, BgzipFilesGiveTheSameRunAndRefusals) {
  if (!haveCommand("bgzip")) GTEST_SKIP() << "bgzip is not installed (Debian package tabix)";
  std::string text;
  for (int copy = 0; copy < 30; ++copy) text += readFile(GetParam().observations);  // several blocks
  writeFile(dir.file("plain.txt"), text);
  ASSERT_EQ(std::system(("bgzip -c " + shellQuoted(dir.file("plain.txt")) + " >" + shellQuoted(dir.file("one.bgz"))).c_str()), 0);
  const std::string blocks = readFile(dir.file("one.bgz"));
  // Bytes 16 and 17 of a BGZF block hold its whole size less one, low byte first; bytes 15 and 2
  // give 1 + 15 + 512 = 528, where the second block starts. The casts keep bytes above 127 from
  // turning negative.
  const size_t second = 1 + static_cast<unsigned char>(blocks[16]) + 256 * static_cast<unsigned char>(blocks[17]);
  // The last 28 bytes are the empty block that ends a BGZF file. With a single data block, second
  // would point at it and the offsets damaged below would miss the data.
  ASSERT_LT(second + 100, blocks.size() - 28) << "one block only";
  // Returns a copy with one byte changed, so each case starts from the intact blocks.
  const auto changed = [&](size_t at) {
    std::string damaged = blocks;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x21);
    return damaged;
  };
  // The empty end block of the first copy now lies in the middle, and reading has to go on past
  // it.
  writeFile(dir.file("joined.bgz"), blocks + blocks);
  writeFile(dir.file("padded.bgz"), blocks + std::string(1000, '\0'));
  writeFile(dir.file("twice.txt"), text + text);

  const Outcome plain = run("plain.txt", "plain.res"), twice = run("twice.txt", "twice.res");
  ASSERT_EQ(plain.status, 0) << plain.out;
  // The second name says which text run the compressed file must match: joined.bgz holds the text
  // twice.
  for (const auto& [name, same] : {std::pair{"one.bgz", "plain"}, std::pair{"padded.bgz", "plain"},
                                   std::pair{"joined.bgz", "twice"}}) {
    const Outcome compressed = run(name, std::string(name) + ".res");
    EXPECT_EQ(compressed.status, 0) << name;
    EXPECT_EQ(compressed.out, std::string(same) == "plain" ? plain.out : twice.out) << name;
    EXPECT_EQ(readFile(dir.file(std::string(name) + ".res")), readFile(dir.file(std::string(same) + ".res"))) << name;
  }

  // One past the second block. Its last eight bytes are the checksum and then the text size, four
  // bytes each, hence the offsets 8 and 4 below.
  const size_t secondEnd = second + 1 + static_cast<unsigned char>(blocks[second + 16]) +
                           256 * static_cast<unsigned char>(blocks[second + 17]);
  // The damage is in the second block, after a first block that reads well, so a reader that stops
  // quietly at the error would show up as a short but successful run.
  const std::pair<std::string, std::string> damaged[] = {
      {"data.bgz", changed(second + 40)},
      {"crc.bgz", changed(secondEnd - 8)},
      {"size.bgz", changed(secondEnd - 4)},  // the text size of the block
      {"cut.bgz", blocks.substr(0, second + 60)},
      {"garbage.bgz", blocks + "trailing text"},
  };
  const std::string before = GetParam().name == "tesselminus" ? "1 6 1 1\n800 4\n" : "";
  // Refused before any draw.
  for (const auto& [name, content] : damaged) {
    writeFile(dir.file(name), content);
    const Outcome refused = runIn(dir, GetParam().program, {name, GetParam().parameters, "res", "200", "5000"});
    EXPECT_EQ(refused.out, before + "Corrupt or truncated gzip file " + name + "\n") << name;
    EXPECT_EQ(refused.status, 1) << name;
    // The refusal goes to standard output alone, with no message of the decompression on the error
    // stream.
    EXPECT_EQ(refused.err, "") << name;
  }
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, Gzip, testing::ValuesIn(Programs),
                         [](const testing::TestParamInfo<ExampleRun>& info) { return info.param.name; });

TEST(HelpAndVersion, AnswerAloneAndExitZero) {
  TempDir dir;
  for (const ExampleRun& p : Programs) {
    Outcome help = runIn(dir, p.program, {"--help"});
    EXPECT_EQ(help.status, 0);
    const std::string usage = "5 options need to be specified:\n\tinput file name,\n\tinformation file name,\n"
                              "\toutputfile name,\n\tbin size,\n\tchromosome size.\n";
    // Only the start is compared, because the help goes on to describe the options; the refusal
    // below must be this text and no more.
    EXPECT_EQ(help.out.substr(0, usage.size()), usage);
    for (const char* option : {"--posterior", "--seed N", "--regions FILE", "--chrom NAME", "--paths K", "(-- ends"})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    Outcome version = runIn(dir, p.program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, p.name + " 1.0.0\n");
    // Not alone: the usual short command line.
    Outcome other = runIn(dir, p.program, {"--version", "x"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, usage);
  }
}

}  // namespace
