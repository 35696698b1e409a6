// Reading the chromosomes of a fit.
#include "fitinput.hpp"

#include "binfolder.hpp"
#include "console.hpp"
#include "fitreport.hpp"
#include "observations.hpp"
#include "progress.hpp"
#include "refusal.hpp"

#include <utility>

namespace tessel {

// Reads the chromosomes of a fit one after another and hands their values on. readEachChromosome
// runs the loop, the progress line and the list of empty chromosomes, while its callback does the
// reading and returns a record count. readObservationFiles supplies such a callback, which returns
// 0 for a chromosome it has not handed to add, so that the names told as left out match what the
// model lacks.
void readEachChromosome(const std::vector<std::string>& names, bool quiet, const std::function<int32_t(size_t)>& read) {
  std::vector<std::string> leftOut;
  Progress progress("tesselfit", quiet);
  progress.step("reading the observation files");
  for (size_t k = 0; k < names.size(); ++k) {
    progress.done(static_cast<int64_t>(k), "files", 0);
    if (read(k) == 0) leftOut.push_back(names[k]);
  }
  progress.clear();
  tellLeftOut(leftOut);
  // An empty list of names is refused here too, since 0 equals 0.
  if (leftOut.size() == names.size()) throw Refusal("no observation file holds a record: nothing to fit");
}

void readObservationFiles(const FitCommandLine& line, ValueRule rule, int threads,
                          const std::function<void(const BinValueArray&)>& add) {
  std::vector<std::string> names;
  for (const ChromosomeInput& input : line.chromosomes) names.push_back(chromosomeNameOf(input.observationFile));
  int64_t chromosomes = 0, bins = 0;
  readEachChromosome(names, line.quiet, [&](size_t k) {
    const ChromosomeInput& input = line.chromosomes[k];
    Observations observations = readData(input.observationFile, input.chromosomeSize, rule, {threads});
    // The count is taken before observations is given up as an rvalue to accepted().
    const int32_t records = observations.count;
    const BinValueArray values = std::move(observations).accepted();
    if (records == 0) return records;
    add(values);
    ++chromosomes;
    bins += input.chromosomeSize;
    return records;
  });
  tell(formatNumber(chromosomes) + (chromosomes == 1 ? " chromosome, " : " chromosomes, ") + formatNumber(bins) + " bins");
}

}  // namespace tessel
