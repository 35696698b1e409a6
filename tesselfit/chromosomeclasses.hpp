// The observation files of the fit: each read as the programs read it, then
// turned into the value classes of its chromosome.
#pragma once

#include "binfolder.hpp"  // chromosomeNameOf: the observation files are named as tesselbin names them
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

}  // namespace tessel
