// The chromosomes of a run: from the treatment's alignment header, or from
// --sizes (needed for BED and bedGraph input), narrowed by --chromosomes; a
// control's header must agree on the binned chromosomes, and with
// --control-counts no two of them may want one file of the folder.
#pragma once

#include "bincommandline.hpp"
#include "chromosomes.hpp"

namespace tessel {

ChromosomeList chromosomesOfRun(const BinCommandLine& line);

}  // namespace tessel
