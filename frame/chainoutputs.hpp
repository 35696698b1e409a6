// The second half of every run of the chain (tessel, tesselminus,
// tesseldomain), the same for every model: the path (the posterior one, or
// one drawn), then the result file and, where asked for, the region file.
#pragma once

#include "binarray.hpp"
#include "path.hpp"
#include "pathfinders.hpp"
#include "regionfile.hpp"
#include "resultfile.hpp"
#include "takenfile.hpp"
#include "transition.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

// The output files of one run: the result file and, when asked for, the
// region file, whose lines name the chromosome and place bins by their size.
struct RunFiles {
  const std::string& result;
  const std::optional<std::string>& regions;
  const std::string& chromosome;
  int32_t binSize;
};

// Writes the result file of a path and, where asked for, the region file of
// its regions, whose lines carry the written values.
inline void writeRunFiles(const RunFiles& files, const PathArrays& path, const RegionList& regions,
                          const BinValueArray& written, int threads) {
  RunOutputs outputs(files.result, files.regions);
  writeResults(outputs.result(), path, written, threads);
  if (outputs.hasRegions()) writeRegions(outputs.regions(), files.chromosome, files.binSize, regions, path, written);
}

// Finds the path of the values the model weighs (the exact posterior, or
// sampled paths of which paths weigh the regions) and writes the files; the
// result and region lines carry the written values. Returns the regions (none
// when no region file is asked for).
template <class Model>
RegionList findPathAndWrite(const RunFiles& files, bool posterior, int32_t paths, const BinValueArray& weighed,
                            const Model& model, const Transition& transition, const BinValueArray& written,
                            PathArrays& path, int threads) {
  const RegionWeighing weighing{files.regions.has_value(), paths};
  RegionList regions = posterior ? posteriorPathFinder(weighed, model, transition, path, weighing)
                                 : sampledPathFinder(weighed, model, transition, path, weighing, {threads});
  writeRunFiles(files, path, regions, written, threads);
  return regions;
}

}  // namespace tessel
