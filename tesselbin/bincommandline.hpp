// The command line of tesselbin: tesselbin [options] -o DIR TREATMENT [CONTROL].
#pragma once

#include "reads.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

enum class InputKind { Alignments, Bed, BedGraph, Coverage };

struct BinCommandLine {
  std::string outputFolder;
  std::string treatment;
  std::optional<std::string> control;
  std::vector<std::string> treatmentReplicates;  // pooled with the treatment
  std::vector<std::string> controlReplicates;    // pooled with the control
  bool controlCounts = false;  // the control's counts in files of their own, not subtracted
  InputKind kind = InputKind::Alignments;
  std::optional<std::string> sizesFile;
  std::optional<std::string> reference;
  int32_t binSize = 200;
  std::optional<std::vector<std::string>> chromosomes;
  bool automaticFragmentLength = false;
  int32_t fragmentLength = 0;
  bool paired = false;
  std::optional<int32_t> readLength;  // of a coverage track; estimated when not given
  bool keepDuplicates = false;
  int32_t minMapq = 0;
  std::optional<double> scaleControl;
  int threads = 1;
  std::optional<std::string> excludeFile;
  std::optional<std::string> signalBigWig;
  std::optional<std::string> enrichmentBigWig;
  bool listChromosomes = false;
  bool quiet = false;  // no progress line, even on a terminal

  // How each input's reads are read, each file on threads threads.
  ReadOptions readOptions(int fileThreads) const;
  // The fragment length given, or nothing for --fragment-length auto.
  std::optional<int32_t> givenFragmentLength() const;
  // The treatment's files, then the control's: the first given, then its replicates.
  std::vector<std::string> treatmentFiles() const;
  std::vector<std::string> controlFiles() const;
};

// Reads the arguments; nothing when --help or --version was answered. A
// command line that cannot be run is refused as a usage error naming the
// argument.
std::optional<BinCommandLine> readBinCommandLine(int argc, char** argv);

}  // namespace tessel
