// tesselfit: fits the two-state model of tessel (count) or tesselminus
// (difference) to one or more chromosomes by Baum-Welch, and writes it as the
// program's parameter file.
#include "baumwelch.hpp"
#include "chromosomeclasses.hpp"
#include "console.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"
#include "domainfit.hpp"
#include "domaininput.hpp"
#include "wholefile.hpp"
#include "fitcommandline.hpp"
#include "fitstart.hpp"
#include "fittedparameters.hpp"
#include "progress.hpp"
#include "refusal.hpp"
#include "report.hpp"
#include "threads.hpp"
#include "transition.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace tessel;

namespace {

constexpr bool isCountModel(FitModelKind kind) { return kind == FitModelKind::Count; }

void tell(const std::string& line) { std::fputs(("tesselfit: " + line + "\n").c_str(), stderr); }

// The chromosomes left out of a fit for want of data; a draft assembly may
// leave out thousands: the first ones name them.
void tellLeftOut(const std::vector<std::string>& leftOut) {
  if (leftOut.empty()) return;
  constexpr size_t Named = 20;
  std::string names;
  for (size_t k = 0; k < std::min(leftOut.size(), Named); ++k) names += (k == 0 ? "" : ", ") + shown(leftOut[k]);
  if (leftOut.size() > Named) names += ", ...";
  tell("left out " + formatNumber(int64_t(leftOut.size())) +
       (leftOut.size() == 1 ? " chromosome without data: " : " chromosomes without data: ") + names);
}

// The chromosomes to fit: every observation file with a record. Those
// without one (a chromosome of the alignments' header with no read) would
// weigh in as long runs of zeros, so they are left out and named.
template <class Model>
std::vector<ChromosomeClasses> readChromosomes(const FitCommandLine& line, int threads) {
  constexpr bool counts = std::is_same_v<Model, CountFit>;
  std::vector<ChromosomeClasses> chromosomes;
  std::vector<std::string> leftOut;
  int64_t bins = 0;
  Progress progress("tesselfit", line.quiet);
  progress.step("reading the observation files");
  for (const ChromosomeInput& input : line.chromosomes) {
    progress.done(static_cast<int64_t>(chromosomes.size() + leftOut.size()), "files", 0);
    ChromosomeClasses chromosome = readChromosomeClasses(input.observationFile, input.chromosomeSize,
                                                         counts ? CountRule : ValueRule{}, &Model::Emission::classOf,
                                                         Model::AboveCeilingClass, threads);
    if (chromosome.records == 0) {
      leftOut.push_back(chromosomeNameOf(input.observationFile));
      continue;
    }
    chromosomes.push_back(std::move(chromosome));
    bins += input.chromosomeSize;
  }
  progress.clear();
  tellLeftOut(leftOut);
  if (chromosomes.empty()) throw Refusal("no observation file holds a record: nothing to fit");
  tell(formatNumber(int64_t(chromosomes.size())) + (chromosomes.size() == 1 ? " chromosome, " : " chromosomes, ") +
       formatNumber(bins) + " bins");
  return chromosomes;
}

template <class Model>
FitValues<typename Model::Rates> startOf(const FitCommandLine& line, const std::vector<ChromosomeClasses>& chromosomes,
                                         double stayCap) {
  if constexpr (std::is_same_v<Model, CountFit>) {
    if (line.initialFile) return countStartFrom(*line.initialFile, line.binSize);
    return countStart(weighedBinsOfClass(chromosomes, Model::ClassCount), chromosomes, stayCap);
  } else {
    if (line.initialFile) return differenceStartFrom(*line.initialFile, line.binSize);
    return differenceStart(weighedBinsOfClass(chromosomes, Model::ClassCount), stayCap);
  }
}

void printIteration(int iteration, double logLikelihood) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", logLikelihood);
  tell("iteration " + std::to_string(iteration) + ": log-likelihood " + text);
}

template <class Rates>
void reportEnd(const FitOutcome<Rates>& outcome, const FitOptions& options) {
  const std::string change = formatNumber(outcome.lastChange);
  if (outcome.converged)
    tell("converged after " + std::to_string(outcome.iterations) + " iterations (relative change " + change + ")");
  else
    tell("stopped after " + std::to_string(outcome.iterations) + " iterations: the relative change " + change +
         " is above the tolerance " + formatNumber(options.tolerance));
}

std::string transitionsText(const ChainTransitions& chain) {
  return "enter probability " + formatNumber(chain.enter) + ", stay probability " + formatNumber(chain.stay);
}

void reportFitted(const FitValues<CountRates>& values) {
  tell(ratesText(values.rates.foreground, values.rates.background) + ", " + transitionsText(values.chain));
}

void reportFitted(const FitValues<DifferenceRates>& values) {
  tell("foreground rates " + formatNumber(values.rates.first) + " " +
       formatNumber(values.rates.second) + ", background rate " + formatNumber(values.rates.background) +
       ", " + transitionsText(values.chain));
}

template <class Rates>
void reportCappedWidth(const FitOutcome<Rates>& outcome, double stayCap, const FitCommandLine& line) {
  if (!(outcome.uncappedStay > stayCap)) return;
  tell("the fitted foreground stretch of " +
       formatNumber(stretchInPositions(outcome.uncappedStay, line.binSize)) +
       " positions is longer than the programs' cap of " + formatNumber(WidthCap) + " positions; " +
       shown(line.parameterFile) + " holds " + formatNumber(WidthCap) + " and the fit is made with it");
}

// Rates whose foreground lies mostly beyond the table: the program weighs
// those values as certain foreground whatever the rates, and the rest by a
// foreground that hardly reaches them.
void reportBeyondTables(const FitValues<CountRates>& values) {
  const double beyond = CountEmissionModel(values.rates).foregroundBeyondTable();
  if (beyond > 0.5)
    tell("the fitted foreground rate " + formatNumber(values.rates.foreground) + " puts " + formatNumber(100 * beyond) +
         " % of the foreground's counts above the ceiling of " + formatNumber(int64_t{CountCeiling}) +
         ", beyond the counts tessel weighs");
}

void reportBeyondTables(const FitValues<DifferenceRates>& values) {
  const double beyond = DifferenceEmissionModel(values.rates).foregroundBeyondTables();
  if (beyond > 0.5)
    tell("the fitted first foreground rate " + formatNumber(values.rates.first) + " puts " +
         formatNumber(100 * beyond) + " % of the foreground's first counts above " +
         formatNumber(int64_t{DifferenceTableSize - 1}) + ", beyond the tables tesselminus weighs with");
}

template <class Model>
void fitAndWrite(const FitCommandLine& line) {
  const int threads = line.threads ? *line.threads : runThreads();
  const double stayCap = transitionInBins(1, WidthCap / static_cast<double>(line.binSize)).stay;
  const FitOptions options{line.maxIterations, line.tolerance, stayCap, threads};
  const std::vector<ChromosomeClasses> chromosomes = readChromosomes<Model>(line, threads);
  const FitValues<typename Model::Rates> start = startOf<Model>(line, chromosomes, stayCap);
  const FitOutcome<typename Model::Rates> outcome = baumWelch<Model>(chromosomes, start, options, printIteration);
  reportEnd(outcome, options);
  reportFitted(outcome.values);
  reportBeyondTables(outcome.values);
  reportCappedWidth(outcome, stayCap, line);
  if constexpr (std::is_same_v<Model, CountFit>)
    writeParameterFile(line.parameterFile, countParameterLines(outcome.values, stayCap, line.binSize));
  else
    writeParameterFile(line.parameterFile, differenceParameterLines(outcome.values, stayCap, line.binSize));
  tell("wrote " + shown(line.parameterFile));
}

// The domain model: the background level of every chromosome from the
// control's counts when the folder has them, else from the treatment; the
// classes of all chromosomes numbered together; Baum-Welch; the named file.
void fitDomainAndWrite(const FitCommandLine& line) {
  const int threads = line.threads ? *line.threads : runThreads();
  const BinFolder folder = readBinFolder(line.folder);
  const ExcludedBins excluded(folder);
  DomainParameters settings;
  settings.binSize = folder.binSize;
  bool controls = !folder.chromosomes.all().empty();
  for (const Chromosome& chromosome : folder.chromosomes.all())
    controls = controls && ::access(controlCountsFile(folder, chromosome).c_str(), F_OK) == 0;
  settings.source = controls ? LevelSource::Control : LevelSource::Treatment;
  if (line.initialFile) {
    const DomainParameters initial = readDomainParameterFile(*line.initialFile);
    if (initial.binSize != folder.binSize || initial.source != settings.source)
      throw Refusal::about(*line.initialFile, "its bin_size and background (" + std::to_string(initial.binSize) + ", " +
                                                  (initial.source == LevelSource::Control ? "control" : "treatment") +
                                                  ") are not those of " + shown(line.folder));
    settings = initial;
  } else {
    // A tenth of the genome's mean: only windows without reads come near it.
    settings.levelFloor = 0.1 * meanOfSource(folder, excluded, settings.source, threads);
    if (!isRate(settings.levelFloor)) throw Refusal::about(line.folder, "holds no reads to take a background level from");
  }
  tell(std::string("background level from the ") + (controls ? "control's counts" : "treatment's own wide median"));

  DomainFitData data;
  std::vector<std::string> leftOut;
  int64_t bins = 0, missing = 0;
  Progress progress("tesselfit", line.quiet);
  progress.step("reading the observation files");
  for (const Chromosome& chromosome : folder.chromosomes.all()) {
    progress.done(static_cast<int64_t>(data.classOf.size() + leftOut.size()), "files", 0);
    const DomainChromosome read = readDomainChromosome(folder, chromosome, excluded, settings, threads);
    if (read.records == 0) {
      leftOut.push_back(chromosome.name);
      continue;
    }
    std::vector<int32_t> classOf(static_cast<size_t>(chromosome.bins));
    classifyBins(read.counts.data(), read.level.data(), read.missing.empty() ? nullptr : read.missing.data(),
                 chromosome.bins, data.classes, classOf.data());
    data.classOf.push_back(std::move(classOf));
    bins += chromosome.bins;
    missing += read.missingBins;
  }
  progress.clear();
  tellLeftOut(leftOut);
  if (data.classOf.empty()) throw Refusal("no observation file holds a record: nothing to fit");
  countClassBins(data);
  tell(formatNumber(int64_t(data.classOf.size())) + (data.classOf.size() == 1 ? " chromosome, " : " chromosomes, ") +
       formatNumber(bins) + " bins (" + formatNumber(missing) + " without data), " +
       formatNumber(int64_t{data.classes.size()}) + " classes of count and level");
  const DomainParameters start = line.initialFile ? settings : domainStart(data, settings);
  const DomainFitOutcome outcome =
      fitDomain(data, start, {line.maxIterations, line.tolerance, threads}, printIteration);
  if (outcome.converged)
    tell("converged after " + std::to_string(outcome.iterations) + " iterations, " + std::to_string(outcome.steps) +
         " expectation steps (relative change " + formatNumber(outcome.lastChange) + ")");
  else
    tell("stopped after " + std::to_string(outcome.iterations) + " iterations, " + std::to_string(outcome.steps) +
         " expectation steps: the relative change " + formatNumber(outcome.lastChange) + " is above the tolerance " +
         formatNumber(line.tolerance));
  const DomainParameters& p = outcome.parameters;
  tell("size " + formatNumber(p.rates.size) + ", background scale " + formatNumber(p.rates.backgroundScale) +
       ", foreground scale " + formatNumber(p.rates.foregroundScale) +
       " (enrichment " + formatNumber(p.rates.foregroundScale / p.rates.backgroundScale) + "), weaker part scale " +
       formatNumber(p.rates.weakScale) + " share " +
       formatNumber(p.rates.weakShare) + " (enrichment " + formatNumber(p.rates.weakScale / p.rates.backgroundScale) +
       "), enter probability " +
       formatNumber(p.enter) + ", stay probability " + formatNumber(p.stay) + " (domains of " +
       formatNumber(static_cast<double>(folder.binSize) / (1 - p.stay)) + " positions on average)");
  WholeFile file(line.parameterFile);
  file.write(domainParameterText(p));
  file.commit();
  tell("wrote " + shown(line.parameterFile));
}

}  // namespace

int main(int argc, char** argv) try {
  ignoreFileSizeSignal();
  const std::optional<FitCommandLine> given = readFitCommandLine(argc, argv);
  if (!given) return exitStatus("tesselfit", 0);
  if (given->model == FitModelKind::Domain)
    fitDomainAndWrite(*given);
  else if (isCountModel(given->model))
    fitAndWrite<CountFit>(*given);
  else
    fitAndWrite<DifferenceFit>(*given);
  return exitStatus("tesselfit", 0);
} catch (const Refusal& refusal) {
  return refusal.reportFor("tesselfit");
} catch (const std::bad_alloc&) {
  return Refusal("unable to allocate memory for the value classes of the observation files").reportFor("tesselfit");
}
