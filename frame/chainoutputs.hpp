// The second half of every run of tessel and tesselminus, the same for both
// models: the path (the posterior one, or one drawn), then the result file
// and, where asked for, the region file.
#pragma once

#include "commandline.hpp"
#include "path.hpp"
#include "pathfinders.hpp"
#include "regionfile.hpp"
#include "resultfile.hpp"
#include "takenfile.hpp"
#include "transition.hpp"

namespace tessel {

template <class Model>
void findPathAndWrite(const CommandLine& line, const BinValueArray& binValues, const Model& model,
                      const Transition& transition, PathArrays& path, int threads) {
  const RegionList regions = line.posterior
                                 ? posteriorPathFinder(binValues, model, transition, path, line.regions.weighing())
                                 : sampledPathFinder(binValues, model, transition, path, line.regions.weighing(), {threads});
  RunOutputs outputs(line.resultFile, line.regions.file);
  writeResults(outputs.result(), path, binValues, threads);
  if (outputs.hasRegions()) writeRegions(outputs.regions(), line.regions.chromosome, line.binSize, regions, path, binValues);
}

}  // namespace tessel
