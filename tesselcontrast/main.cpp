// tesselcontrast: the replicates of one or two conditions weighed jointly in
// one chain over both conditions' states, fitted to the data; the regions
// where the conditions differ (or one condition's domains), each with its
// exact probability, their Bayesian FDR and fold change, and each bin's
// probability as a track.
#include "console.hpp"
#include "contrastcalls.hpp"
#include "contrastcommandline.hpp"
#include "contrastfit.hpp"
#include "contrastinput.hpp"
#include "contrastparameterfile.hpp"
#include "designfile.hpp"
#include "numerics.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include "contrasttracks.hpp"

#include <new>
#include <stdexcept>

using namespace tessel;

namespace {

std::string outputName(const ContrastCommandLine& line, const char* suffix) { return line.output + suffix; }

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  const std::optional<ContrastCommandLine> given = readContrastCommandLine(argc, argv);
  if (!given) return exitStatus("tesselcontrast", 0);
  const ContrastCommandLine& line = *given;
  const int threads = line.threads ? *line.threads : runThreads();
  const Design design = readDesignFile(line.designFile);
  std::vector<std::string> conditions = line.conditions;
  const std::vector<DesignReplicate> replicates = replicatesOf(design, conditions);
  const ContrastInput input = readContrastInput(replicates, threads);
  const ContrastValues shape = contrastShapeOf(conditions, replicates, input, line.conditionStates);

  FitOptions options;
  options.maxIterations = line.maxIterations;
  options.threads = threads;
  const auto onStep = [](const ContrastFitStep& step) {
    note("tesselcontrast", "iteration " + std::to_string(step.iteration) + ": log-likelihood " +
                               seventeenDigits(step.logLikelihood));
  };
  ContrastFit fit;
  if (line.parameterFile) {
    fit.values = valuesForDesign(readContrastParameterFile(*line.parameterFile), shape, *line.parameterFile);
    fit.logLikelihood = contrastExpectation(input.bins, fit.values, threads, nullptr, nullptr);
    fit.iterations = 0;
  } else {
    ContrastValues start = contrastStart(input.bins, shape);
    // Without a weight given: the weight that the correlation of neighbouring
    // bins calls for, at the start's states.
    if (!line.evidenceWeight) {
      const double correlation = weighEvidence(input.bins, start, threads);
      note("tesselcontrast", "neighbouring bins' correlation " + formatNumber(correlation) + ": evidence weight " +
                                 formatNumber(start.evidenceWeight));
    } else {
      start.evidenceWeight = *line.evidenceWeight;
    }
    fit = fitContrast(input.bins, start, options, onStep);
  }

  if (!line.chain.posterior) seedStandardGenerator(line.chain.seed);
  const ContrastCalls calls = callContrast(input, fit.values, line.chain.posterior);
  const bool two = conditions.size() == 2;
  writeRegionTrack(outputName(line, two ? ".differential.broadPeak" : ".regions.broadPeak"), input, calls);
  writeProbabilityTrack(outputName(line, two ? ".differs.bw" : ".foreground.bw"), input, calls, threads);
  writeSummary(outputName(line, ".summary.tsv"), input, fit.values, calls, fit.logLikelihood, fit.iterations);
  note("tesselcontrast", formatNumber(static_cast<int64_t>(calls.regions.size())) + " regions over " +
                             formatNumber(static_cast<int64_t>(input.chromosomes.size())) + " chromosomes, " +
                             formatNumber(static_cast<int64_t>(replicates.size())) + " replicates");
  return exitStatus("tesselcontrast", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselcontrast");
} catch (const std::bad_alloc&) {
  return Refusal("out of memory").reportFor("tesselcontrast");
} catch (const std::exception& error) {
  return Refusal(error.what()).reportFor("tesselcontrast");
}
