// What a fit reads, one chromosome after another behind the progress line:
// each observation file as the program reads it (count and difference), or a
// chromosome's files of a folder of tesselbin (the domain model). A chromosome
// without a record (one of the alignments' header with no read) would weigh
// in as a long run of zeros: it is left out and named.
#pragma once

#include "binarray.hpp"
#include "domain.hpp"
#include "fitcommandline.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessel {

// read(k) reads the k-th chromosome of names and returns its records; those
// of none are left out and named. Refuses when no chromosome holds a record.
void readEachChromosome(const std::vector<std::string>& names, bool quiet, const std::function<int32_t(size_t)>& read);

// The observation files of the command line, each read with the program's
// value rule on threads threads and its bin values handed to add; then the
// line of the chromosomes and bins read. Throws the Refusal of a file or of
// its first refused record.
void readObservationFiles(const FitCommandLine& line, ValueRule rule, int threads,
                          const std::function<void(const BinValueArray&)>& add);

}  // namespace tessel
