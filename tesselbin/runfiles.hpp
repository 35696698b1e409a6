// The files a run of tesselbin reads and writes, checked against each other
// before anything is read: by device and inode, so that links, "./" and
// folders in between do not hide one file behind two names.
#pragma once

#include "bincommandline.hpp"

namespace tessel {

// Refuses, naming both arguments: an input given twice (a replicate that is
// the treatment counts every read twice), an output that is one of the run's
// inputs, two outputs on one path, and a file of the run inside the output
// folder, which the run replaces whole.
void checkFilesOfRun(const BinCommandLine& line);

}  // namespace tessel
