// What the domain model reads of a folder of tesselbin for one chromosome:
// DIR/<chrom>.txt (the treatment's counts), DIR/<chrom>.control.txt (the
// control's counts, from tesselbin --control-counts) and the chromosome's
// lines of DIR/excluded.bed (bins without data, from --exclude).
#pragma once

#include "binarray.hpp"
#include "binfolder.hpp"
#include "domainparameters.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

struct DomainChromosome {
  std::string name;
  int32_t records = 0;           // of the treatment's file
  BinValueArray counts;          // the treatment's
  std::vector<double> level;     // the background level of every bin
  std::vector<uint8_t> missing;  // 1 for a bin without data
  int64_t missingBins = 0;
};

// The bins of every chromosome that DIR/excluded.bed lists, when the folder
// has one; empty vectors otherwise.
class ExcludedBins {
 public:
  explicit ExcludedBins(const BinFolder& folder);
  // 1 for each excluded bin of the chromosome (bins entries), or empty.
  std::vector<uint8_t> of(const Chromosome& chromosome) const;

 private:
  struct Interval {
    int64_t start, end;
  };
  bool listed_ = false;  // the folder has the file
  std::unordered_map<std::string, std::vector<Interval>> intervals_;
  int32_t binSize_ = 1;
};

// Whether the folder holds the chromosome's control counts as a file
// (tesselbin --control-counts writes them).
bool hasControlCounts(const BinFolder& folder, const Chromosome& chromosome);

// Reads one chromosome and forms its background level as the parameters say;
// refuses a control level without the control's file.
DomainChromosome readDomainChromosome(const BinFolder& folder, const Chromosome& chromosome,
                                      const ExcludedBins& excluded, const DomainParameters& parameters, int threads);

// The mean reads a bin of the level's source over the bins with data of
// every chromosome given, for the floor: reads each file once.
double meanOfSource(const BinFolder& folder, const ExcludedBins& excluded, LevelSource source, int threads);

}  // namespace tessel
