// tesselfit: fits the model of tessel (count), of tesselminus (difference) or
// of tesseldomain (domain) to one or more chromosomes by Baum-Welch, and writes
// it as the program's parameter file; or describes a parameter file.
#include "console.hpp"
#include "fitcommandline.hpp"
#include "fitmodels.hpp"
#include "refusal.hpp"
#include "unfinished.hpp"

#include <new>
#include <optional>

using namespace tessel;

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  removeUnfinishedOnSignals();
  const std::optional<FitCommandLine> given = readFitCommandLine(argc, argv);
  if (!given) return exitStatus("tesselfit", 0);
  const FitModelEntry& model = *fitModelNamed(given->model);
  if (given->describe)
    writeData(descriptionOf(model, *given));
  else
    model.fit(*given);
  return exitStatus("tesselfit", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselfit");
} catch (const std::bad_alloc&) {
  return Refusal("unable to allocate memory for the value classes of the observation files").reportFor("tesselfit");
}
