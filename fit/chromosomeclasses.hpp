// The observation files of the fit: each read into the value classes of its
// chromosome, records applied as they are read, with the programs' rules for
// bin indices and values.
#pragma once

#include "fitmodel.hpp"

#include <cstdint>
#include <string>

// Reads one observation file of chromosomeSize bins. classOf turns a bin value
// into its class; negativeAllowed is false for counts. Throws FitRefusal.
ChromosomeClasses readChromosomeClasses(const std::string& name, int32_t chromosomeSize, int (*classOf)(int32_t),
                                        bool negativeAllowed, int aboveCeilingClass);
