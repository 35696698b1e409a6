// The observation files of the fit: each read as the programs read it, then
// turned into the value classes of its chromosome.
#pragma once

#include "fitmodel.hpp"
#include "observations.hpp"

#include <cstdint>
#include <string>

namespace tessel {

// Reads one observation file of chromosomeSize bins with the program's value
// rule, on threads threads; classOf turns a bin value into its class. The
// counts in aboveCeilingClass are summed apart. Throws the Refusal of the file
// or of its first refused record.
ChromosomeClasses readChromosomeClasses(const std::string& name, int32_t chromosomeSize, ValueRule rule,
                                        int (*classOf)(int32_t), int aboveCeilingClass, int threads);

// The chromosome an observation file holds, as tesselbin and the workflow name
// it: the file name without its folder and without .txt.
std::string chromosomeNameOf(const std::string& observationFile);

}  // namespace tessel
