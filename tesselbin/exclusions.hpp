// Regions excluded from the counts (--exclude, a blacklist of known artefact
// regions as BED, plain or gzip): a read whose counted position falls in one
// is dropped, and every bin an excluded interval touches is listed, so that a
// model can weigh those bins as missing rather than as counts of 0.
#pragma once

#include "chromosomes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

class Exclusions {
 public:
  Exclusions() = default;  // nothing excluded
  // Reads the BED file; intervals on chromosomes not in the list are
  // skipped, others refused with the file and line when off the rules.
  Exclusions(const std::string& file, const ChromosomeList& chromosomes);

  bool any() const { return any_; }
  // Whether the position of the chromosome (its index in the list) is excluded.
  bool contains(int32_t chromosome, int64_t position) const;

  // The excluded bins of the chosen chromosomes as BED: chromosome, start and
  // end on the bin grid (the last end clipped to the chromosome), runs of
  // bins merged, in the list's order.
  std::string binsText(const ChromosomeList& chromosomes, int32_t binSize) const;

 private:
  struct Interval {
    int64_t start, end;
  };
  std::vector<std::vector<Interval>> intervals_;  // per chromosome, sorted and merged
  bool any_ = false;
};

}  // namespace tessel
