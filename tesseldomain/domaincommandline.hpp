// The command line of tesseldomain:
//   tesseldomain [options] PARAMETERS DIR CHROM RESULT
//   tesseldomain [options] --batch FILE PARAMETERS DIR
#pragma once

#include "batchfile.hpp"
#include "binfolder.hpp"
#include "options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// What a region's P is: that every bin of it is foreground (the two-state
// domain model's default, the P of tessel's regions), or that it holds
// foreground (some bin of it is; the noise model's only one).
enum class RegionProbabilityKind { All, Holds };

struct DomainCommandLine {
  std::string parameterFile;
  std::string folder;
  std::string chromosome;
  std::string resultFile;
  ChainRunOptions chain;
  std::optional<int> threads;
  std::optional<RegionProbabilityKind> regionProbability;  // as the model has it when not given
  std::optional<std::string> batchFile;  // many chromosomes; then chromosome and resultFile are empty
};

// Nothing when --help or --version was answered; throws the usage error of a
// command line that cannot be used.
std::optional<DomainCommandLine> readDomainCommandLine(int argc, char** argv);

// The runs of a command line: its own, or those of its batch file
// (files/batchfile), whose chromosomes the folder's list must hold; all read
// and checked before any is run: every result and region file against every
// file the runs read (the parameter and batch files, the folder's summary,
// sizes and excluded bins, every chromosome's counts and control counts) and
// against the other outputs.
std::vector<ChromosomeRun> domainRunsOf(const DomainCommandLine& line, const BinFolder& folder);

}  // namespace tessel
