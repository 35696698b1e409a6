// The command line of tesseldomain:
//   tesseldomain [options] PARAMETERS DIR CHROM RESULT
//   tesseldomain [options] --batch FILE PARAMETERS DIR
#pragma once

#include "batchfile.hpp"
#include "chromosomes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

inline constexpr const char* DomainUsageText =
    "usage: tesseldomain [options] PARAMETERS DIR CHROM RESULT\n"
    "       tesseldomain [options] --batch FILE PARAMETERS DIR\n"
    "Marks the foreground domains of one chromosome of a folder of tesselbin with the domain model\n"
    "(negative binomial counts around a background level from the control or the treatment).\n"
    "\tPARAMETERS: the domain model's parameter file (tesselfit domain writes it),\n"
    "\tDIR: a folder of tesselbin: DIR/CHROM.txt, with a control DIR/CHROM.control.txt\n"
    "\t     (tesselbin --control-counts), and DIR/excluded.bed when it has one,\n"
    "\tCHROM: the chromosome,\n"
    "\tRESULT: the result file (bin, state, foreground probability, count).\n"
    "options:\n"
    "\t--posterior: the most probable path and each bin's exact posterior probability of foreground\n"
    "\t--seed N: seeds the sampled path's generator with N (0 to 4294967295) instead of the clock's seconds\n"
    "\t--regions FILE: writes each foreground region with the probability that all of it is foreground\n"
    "\t--paths K: sampled paths that weigh the regions, the first included (default 1; needs --regions\n"
    "\t     or --batch)\n"
    "\t--batch FILE: many chromosomes of DIR, one a line: CHROM, RESULT [, region file], tab-separated,\n"
    "\t     each run as a run of its own; the parameters and the folder are read once\n"
    "\t--threads N: 1 to 64 threads (default: TESSEL_THREADS, or the cores, at most 8)\n"
    "\t--help, --version; -- ends the options.\n";

struct DomainCommandLine {
  std::string parameterFile;
  std::string folder;
  std::string chromosome;
  std::string resultFile;
  bool posterior = false;
  std::optional<uint32_t> seed;
  std::optional<std::string> regionFile;
  int32_t paths = 1;
  std::optional<int> threads;
  std::optional<std::string> batchFile;  // many chromosomes; then chromosome and resultFile are empty
};

// Nothing when --help or --version was answered; throws the usage error of a
// command line that cannot be used.
std::optional<DomainCommandLine> readDomainCommandLine(int argc, char** argv);

// The runs of a command line: its own, or those of its batch file
// (files/batchfile), whose chromosomes the folder's list must hold; all read
// and checked before any is run.
std::vector<ChromosomeRun> domainRunsOf(const DomainCommandLine& line, const ChromosomeList& listed);

}  // namespace tessel
