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
#include "contrastoutputs.hpp"
#include "contrastparameterfile.hpp"
#include "designfile.hpp"
#include "numerics.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <new>
#include <stdexcept>

using namespace tessel;

namespace {

std::string outputName(const ContrastCommandLine& line, const char* suffix) { return line.output + suffix; }

// The values the run weighs with: those of --parameters, or fitted to the
// data from the start, at the evidence weight given or the one the
// correlation of neighbouring bins calls for at the start's states.
ContrastFit valuesOfTheRun(const ContrastCommandLine& line, const ContrastInput& input, const ContrastValues& shape,
                           int threads) {
  ContrastFit fit;
  if (line.parameterFile) {
    fit.values = valuesForDesign(readContrastParameterFile(*line.parameterFile), shape, *line.parameterFile);
    fit.logLikelihood = contrastExpectation(input.bins, fit.values, threads, nullptr, nullptr);
    fit.iterations = 0;
    return fit;
  }
  ContrastValues start = contrastStart(input.bins, shape);
  if (!line.evidenceWeight) {
    const double correlation = weighEvidence(input.bins, start, threads);
    note("tesselcontrast", "neighbouring bins' correlation " + formatNumber(correlation) + ": evidence weight " +
                               formatNumber(start.evidenceWeight));
  } else {
    start.evidenceWeight = *line.evidenceWeight;
  }
  FitOptions options;
  options.maxIterations = line.maxIterations;
  options.threads = threads;
  return fitContrast(input.bins, start, options, [](const ContrastFitStep& step) {
    note("tesselcontrast", "iteration " + std::to_string(step.iteration) + ": log-likelihood " +
                               seventeenDigits(step.logLikelihood));
  });
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  const std::optional<ContrastCommandLine> given = readContrastCommandLine(argc, argv);
  if (!given) return exitStatus("tesselcontrast", 0);
  const ContrastCommandLine& line = *given;
  const int threads = line.threads ? *line.threads : runThreads();
  const DesignChoice chosen = chooseConditions(readDesignFile(line.designFile), line.conditions);
  const ContrastInput input = readContrastInput(chosen.replicates, threads);
  const ContrastValues shape = contrastShapeOf(chosen.conditions, chosen.replicates, input, line.conditionStates);
  const ContrastFit fit = valuesOfTheRun(line, input, shape, threads);
  if (!line.chain.posterior) seedStandardGenerator(line.chain.seed);
  const ContrastCalls calls = callContrast(input, fit.values, line.chain.posterior);
  const bool two = chosen.conditions.size() == 2;
  writeRegionTrack(outputName(line, two ? ".differential.broadPeak" : ".regions.broadPeak"), input, calls);
  writeProbabilityTrack(outputName(line, two ? ".differs.bw" : ".foreground.bw"), input, calls, threads);
  writeSummary(outputName(line, ".summary.tsv"), input, fit.values, calls, fit.logLikelihood, fit.iterations);
  note("tesselcontrast", formatNumber(static_cast<int64_t>(calls.regions.size())) + " regions over " +
                             formatNumber(static_cast<int64_t>(input.chromosomes.size())) + " chromosomes, " +
                             formatNumber(static_cast<int64_t>(chosen.replicates.size())) + " replicates");
  return exitStatus("tesselcontrast", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselcontrast");
} catch (const std::bad_alloc&) {
  return Refusal("out of memory").reportFor("tesselcontrast");
} catch (const std::exception& error) {
  return Refusal(error.what()).reportFor("tesselcontrast");
}
