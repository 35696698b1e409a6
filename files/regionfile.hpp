// The region file: one tab-separated line per region of the path, in bin order:
// chromosome, start and end in positions, name fg<k>, score round(1000 P), ".",
// P (the probability that every bin of the region is foreground), the mean
// foreground probability of its bins and their mean value.
#pragma once

#include "binarray.hpp"
#include "path.hpp"
#include "regionprobability.hpp"

#include <cstdint>
#include <string>

namespace tessel {

// P from its logarithm with six significant digits: "1" and "0" only for a
// probability of exactly 1 or 0; one just below 1 is 0.999999, and one below
// the smallest double is written from its logarithm (1.5e-400).
std::string formatProbability(double logProbability);

// round(1000 P), within 0..1000.
int32_t regionScore(double logProbability);

// Creates or empties the requested file and writes every region's line, the
// chromosome named as requested. Throws the Refusal (status 30) of a file that
// cannot be opened or written.
void writeRegions(const std::string& name, const std::string& chromosome, int32_t binSize, const RegionList& regions, const PathArrays& path,
                  const BinValueArray& binValues);

}  // namespace tessel
