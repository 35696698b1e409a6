// Each model as tesselfit runs it: what its fit reads, where it starts, its
// console lines, the text of its parameter file and what describe prints of
// one; then the table of models. The fit itself is the model's in fit/.
#include "fitmodels.hpp"

#include "baumwelch.hpp"
#include "console.hpp"
#include "contrastfit.hpp"
#include "contrastinput.hpp"
#include "contrastparameterfile.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"
#include "domainfit.hpp"
#include "domaininput.hpp"
#include "domainparameterfile.hpp"
#include "fitinput.hpp"
#include "fitreport.hpp"
#include "noisedomainfit.hpp"
#include "parameters.hpp"
#include "refusal.hpp"
#include "report.hpp"
#include "threads.hpp"
#include "transition.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace tessel {

namespace {

int threadsOf(const FitCommandLine& line) { return line.threads ? *line.threads : runThreads(); }

FitOptions loopOf(const FitCommandLine& line, int threads) {
  FitOptions options = line.loop;
  options.threads = threads;
  return options;
}

std::string describedLine(const std::string& name, const std::string& value) { return name + "\t" + value + "\n"; }

std::string describedLine(const std::string& name, double value) { return describedLine(name, seventeenDigits(value)); }

// ---- The models of tessel and tesselminus: observation files, and the
// numbered parameter file of the program.

// The share of the weighed bins whose values the start takes as background.
constexpr double StartBackgroundShare = 0.9;
// The start's stay probability, when the width cap allows it.
constexpr double StartStay = 0.9;

// The first class at which the running share of the weighed bins reaches share.
int quantileClass(const std::vector<double>& binsOfClass, double share) {
  double total = 0;
  for (double n : binsOfClass) total += n;
  if (total == 0) throw Refusal("no bin after bin 0 in the observation files: nothing to fit");
  double running = 0;
  for (size_t c = 0; c < binsOfClass.size(); ++c) {
    running += binsOfClass[c];
    if (running >= share * total) return static_cast<int>(c);
  }
  return static_cast<int>(binsOfClass.size()) - 1;
}

// A foreground share of the bins in the chain at rest.
ChainTransitions startTransitions(double foregroundShare, double stayCap) {
  ChainTransitions chain;
  chain.stay = std::min(StartStay, stayCap);
  chain.enter = std::min(0.5, foregroundShare * (1 - chain.stay) / (1 - foregroundShare));
  return chain;
}

[[noreturn]] void refuseNoForeground(const std::string& quantile) {
  throw Refusal("no value above the 90 % quantile " + quantile +
                " of the observation files: the values show no foreground to fit");
}

// The values of a parameter file, formed by the program's own rules.
template <class ProgramValues>
auto fitValuesOf(const ProgramValues& values) {
  return FitValues<decltype(values.rates)>{values.rates, {values.transition.enter, values.transition.stay}};
}

// The stretch width in positions whose stay probability is stay:
// stay^(width / binSize) = 1/2.
double stretchInPositions(double stay, int32_t binSize) { return std::log(0.5) / std::log(stay) * binSize; }
// The same, exactly the cap where stay is the capped one.
double widthInPositions(double stay, double stayCap, int32_t binSize) {
  return stay >= stayCap ? WidthCap : stretchInPositions(stay, binSize);
}

std::string transitionsText(const ChainTransitions& chain) {
  return "enter probability " + formatNumber(chain.enter) + ", stay probability " + formatNumber(chain.stay);
}

void tellCappedWidth(double uncappedStay, double stayCap, const FitCommandLine& line) {
  if (!(uncappedStay > stayCap)) return;
  tell("the fitted foreground stretch of " + formatNumber(stretchInPositions(uncappedStay, line.binSize)) +
       " positions is longer than the programs' cap of " + formatNumber(WidthCap) + " positions; " +
       shown(line.parameterFile) + " holds " + formatNumber(WidthCap) + " and the fit is made with it");
}

// A model fitted to observation files, with what Program says of it: the
// program's value rule, the start, the fitted values' lines and the lines of
// the parameter file.
template <class Program>
void fitObservationFiles(const FitCommandLine& line) {
  using Fit = typename Program::Fit;
  const int threads = threadsOf(line);
  Fit model(line.binSize);
  readObservationFiles(line, Program::Rule, threads, [&](const BinValueArray& values) { model.addChromosome(values); });
  const typename Fit::Values start =
      line.initialFile ? Program::startFrom(*line.initialFile, line.binSize) : Program::start(model);
  const FitOutcome<typename Fit::Values> outcome = baumWelch(model, start, loopOf(line, threads), tellIteration);
  tellEnd(outcome, line.loop.tolerance, false);
  Program::tellFitted(outcome.values);
  tellCappedWidth(outcome.maximisedChain.stay, model.stayCap(), line);
  writeParameterFile(line.parameterFile, Program::parameterLines(outcome.values, model.stayCap(), line.binSize));
  tell("wrote " + shown(line.parameterFile));
}

// ---- count: tessel's model.
struct CountProgram {
  using Fit = CountFit;
  static constexpr ValueRule Rule = CountRule;

  // Background from the counts up to the 90 % quantile (their mean, at least
  // 0.01), foreground from the counts above it.
  static Fit::Values start(const CountFit& fit) {
    const std::vector<double>& binsOfClass = fit.chains().binsOfClass;
    const int q = quantileClass(binsOfClass, StartBackgroundShare);
    double low = 0, lowSum = 0, high = 0, highSum = 0;
    for (int c = 0; c < CountFit::ClassCount; ++c) {
      const double n = binsOfClass[static_cast<size_t>(c)];
      if (c == CountEmissionModel::AboveCeilingClass) continue;
      (c <= q ? low : high) += n;
      (c <= q ? lowSum : highSum) += n * c;
    }
    for (const AboveCeiling& chromosome : fit.aboveCeiling()) {
      high += static_cast<double>(chromosome.bins);
      highSum += chromosome.sum;
    }
    if (high == 0) refuseNoForeground(formatNumber(int64_t{q}));
    Fit::Values values;
    values.rates.background = std::max(0.01, lowSum / low);
    values.rates.foreground = highSum / high;
    values.chain = startTransitions(high / (low + high), fit.stayCap());
    return values;
  }

  static Fit::Values startFrom(const std::string& parameterFile, int32_t binSize) {
    return fitValuesOf(countValues(readParameters(parameterFile, CountParameterCount), binSize));
  }

  // Rates whose foreground lies mostly beyond the table: the program weighs
  // those values as certain foreground whatever the rates, and the rest by a
  // foreground that hardly reaches them.
  static void tellFitted(const Fit::Values& values) {
    tell(ratesText(values.rates.foreground, values.rates.background) + ", " + transitionsText(values.chain));
    const double beyond = CountFit::foregroundBeyondTable(values.rates);
    if (beyond > 0.5)
      tell("the fitted foreground rate " + formatNumber(values.rates.foreground) + " puts " +
           formatNumber(100 * beyond) + " % of the foreground's counts above the ceiling of " +
           formatNumber(int64_t{CountCeiling}) + ", beyond the counts tessel weighs");
  }

  static std::vector<ParameterLine> parameterLines(const Fit::Values& values, double stayCap, int32_t binSize) {
    // With a multiplier of 1: lambdaBackground = P1 / 2790, lambdaForeground =
    // P2 / P3, enterProbability = P3 / 2790.
    const double p3 = values.chain.enter * ScaleDivisor;
    return {
        {values.rates.background * ScaleDivisor, "P1 = background rate " + formatNumber(values.rates.background) + " x 2790"},
        {values.rates.foreground * p3, "P2 = foreground rate " + formatNumber(values.rates.foreground) + " x P3"},
        {p3, "P3 = enter probability " + formatNumber(values.chain.enter) + " x 2790"},
        {widthInPositions(values.chain.stay, stayCap, binSize),
         "P4 = foreground stretch in positions (stay probability " + formatNumber(values.chain.stay) + ")"},
        {0, "P5 = unused"},
        {1, "P6 = multiplier"},
    };
  }

  static std::string describe(const std::string& parameterFile, int32_t binSize) {
    const CountValues values = countValues(readParameters(parameterFile, CountParameterCount), binSize);
    return describedLine("background rate", values.rates.background) +
           describedLine("foreground rate", values.rates.foreground) +
           describedLine("enter probability", values.transition.enter) +
           describedLine("stay probability", values.transition.stay);
  }
};

// ---- difference: tesselminus' model.
struct DifferenceProgram {
  using Fit = DifferenceFit;
  static constexpr ValueRule Rule = {};

  // Background from the differences up to the 90 % quantile (the mean of the
  // squares of those above 0 over every bin up to it, at least 0.01: the
  // background's differences are symmetric about 0, so the positive ones give
  // half of their mean square, the rate), the first foreground rate from the
  // mean of those above the quantile, the second one the background rate.
  static Fit::Values start(const DifferenceFit& fit) {
    const std::vector<double>& binsOfClass = fit.chains().binsOfClass;
    const int q = quantileClass(binsOfClass, StartBackgroundShare);
    double low = 0, lowSquares = 0, high = 0, highSum = 0;
    // Class c holds the difference c, 0 every difference up to 0, the last
    // every one from the table size up.
    for (int c = 0; c < DifferenceFit::ClassCount; ++c) {
      const double n = binsOfClass[static_cast<size_t>(c)];
      const double v = c;
      if (c <= q) {
        low += n;
        lowSquares += n * v * v;
      } else {
        high += n;
        highSum += n * v;
      }
    }
    if (high == 0 || highSum <= 0) refuseNoForeground(formatNumber(int64_t{q}));
    Fit::Values values;
    values.rates.background = std::max(0.01, lowSquares / low);
    values.rates.second = values.rates.background;
    values.rates.first = highSum / high + values.rates.second;
    values.chain = startTransitions(high / (low + high), fit.stayCap());
    return values;
  }

  static Fit::Values startFrom(const std::string& parameterFile, int32_t binSize) {
    return fitValuesOf(differenceValues(readParameters(parameterFile, DifferenceParameterCount), binSize));
  }

  static void tellFitted(const Fit::Values& values) {
    tell("foreground rates " + formatNumber(values.rates.first) + " " + formatNumber(values.rates.second) +
         ", background rate " + formatNumber(values.rates.background) + ", " + transitionsText(values.chain));
    const double beyond = DifferenceFit::foregroundBeyondTables(values.rates);
    if (beyond > 0.5)
      tell("the fitted first foreground rate " + formatNumber(values.rates.first) + " puts " +
           formatNumber(100 * beyond) + " % of the foreground's first counts above " +
           formatNumber(int64_t{DifferenceTableSize - 1}) + ", beyond the tables tesselminus weighs with");
  }

  static std::vector<ParameterLine> parameterLines(const Fit::Values& values, double stayCap, int32_t binSize) {
    // With P6 = 1: each foreground rate = P / 1000000 / P1, the background
    // rate = P4 / 1000000 / 2790, enterProbability = P1 / 2790.
    const double p1 = values.chain.enter * ScaleDivisor;
    return {
        {p1, "P1 = enter probability " + formatNumber(values.chain.enter) + " x 2790"},
        {values.rates.first * p1 * 1000000.0,
         "P2 = first foreground rate " + formatNumber(values.rates.first) + " x P1 x 1000000"},
        {values.rates.second * p1 * 1000000.0,
         "P3 = second foreground rate " + formatNumber(values.rates.second) + " x P1 x 1000000"},
        {values.rates.background * ScaleDivisor * 1000000.0,
         "P4 = background rate " + formatNumber(values.rates.background) + " x 2790 x 1000000"},
        {0, "P5 = unused"},
        {1, "P6 = multiplier of the three rates"},
        {widthInPositions(values.chain.stay, stayCap, binSize),
         "P7 = foreground stretch in positions (stay probability " + formatNumber(values.chain.stay) + ")"},
    };
  }

  static std::string describe(const std::string& parameterFile, int32_t binSize) {
    const DifferenceValues values = differenceValues(readParameters(parameterFile, DifferenceParameterCount), binSize);
    return describedLine("background rate", values.rates.background) +
           describedLine("first foreground rate", values.rates.first) +
           describedLine("second foreground rate", values.rates.second) +
           describedLine("enter probability", values.transition.enter) +
           describedLine("stay probability", values.transition.stay);
  }
};

// ---- domain: tesseldomain's model, fitted to a folder of tesselbin; its
// named parameter file holds the bin size and the level's settings.

// A start from the data: the background scale from the ratio of all counts
// to all levels, the foreground's parts four and 1.5 times it in equal
// shares, a size of 5, domains of 50 bins entered once in 1000 bins.
DomainParameters domainStart(const DomainFit& fit, DomainParameters p) {
  double counts = 0, levels = 0;
  const std::vector<BinClass>& classes = fit.classes();
  const std::vector<double>& binsOfClass = fit.chains().binsOfClass;
  for (size_t c = 0; c < classes.size(); ++c) {
    // A level of a thousand times the floor is a pile-up of the level's
    // source: a start from it would put the background there.
    if (classes[c].missing || levelOfClass(classes[c].levelClass) >= LevelCeilingOverFloor * p.levelFloor) continue;
    counts += binsOfClass[c] * classes[c].count;
    levels += binsOfClass[c] * levelOfClass(classes[c].levelClass);
  }
  p.rates.backgroundScale = levels > 0 && counts > 0 ? counts / levels : 1;
  p.rates.foregroundScale = 4 * p.rates.backgroundScale;
  p.rates.weakScale = 1.5 * p.rates.backgroundScale;
  p.rates.size = 5;
  p.rates.weakShare = 0.5;
  p.enter = 1e-3;
  p.stay = 0.98;
  return p;
}

// The level's floor over the genome's mean of the level's source.
constexpr double FloorShareOfMean = 0.1;

// The settings of the fit: the background level of every chromosome from the
// control's counts when the folder has them, else from the treatment; those of
// an --initial file, which must agree.
DomainParameters domainSettings(const FitCommandLine& line, const BinFolder& folder, const ExcludedBins& excluded,
                                int threads) {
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
    settings.levelFloor = FloorShareOfMean * meanOfSource(folder, excluded, settings.source, threads);
    if (!isRate(settings.levelFloor)) throw Refusal::about(line.folder, "holds no reads to take a background level from");
  }
  tell(std::string("background level from the ") + (controls ? "control's counts" : "treatment's own wide median"));
  return settings;
}

// Adds every chromosome of the folder with a record to the model and tells
// what it holds.
template <class Model>
void addFolder(const FitCommandLine& line, const BinFolder& folder, const ExcludedBins& excluded,
               const DomainParameters& settings, int threads, Model& model) {
  std::vector<std::string> names;
  for (const Chromosome& chromosome : folder.chromosomes.all()) names.push_back(chromosome.name);
  int64_t chromosomes = 0, bins = 0, missing = 0;
  readEachChromosome(names, line.quiet, [&](size_t k) {
    const Chromosome& chromosome = folder.chromosomes.all()[k];
    const DomainChromosome read = readDomainChromosome(folder, chromosome, excluded, settings, threads);
    if (read.records == 0) return read.records;
    const uint8_t* missingBins = read.missing.empty() ? nullptr : read.missing.data();
    if constexpr (std::is_same_v<Model, NoiseDomainFit>)
      model.addChromosome(read.counts.data(), read.level.data(), missingBins, settings.levelFloor, chromosome.bins);
    else
      model.addChromosome(read.counts.data(), read.level.data(), missingBins, chromosome.bins);
    ++chromosomes;
    bins += chromosome.bins;
    missing += read.missingBins;
    return read.records;
  });
  tell(formatNumber(chromosomes) + (chromosomes == 1 ? " chromosome, " : " chromosomes, ") + formatNumber(bins) +
       " bins (" + formatNumber(missing) + " without data), " + formatNumber(int64_t{model.classCount()}) +
       " classes of count and level");
}

void fitDomain(const FitCommandLine& line) {
  const int threads = threadsOf(line);
  const BinFolder folder = readBinFolder(line.folder);
  const ExcludedBins excluded(folder);
  const DomainParameters settings = domainSettings(line, folder, excluded, threads);
  DomainFit model;
  addFolder(line, folder, excluded, settings, threads, model);
  DomainParameters start = line.initialFile ? settings : domainStart(model, settings);
  start.noise.reset();
  const FitOutcome<DomainParameters> outcome = baumWelch(model, start, loopOf(line, threads), tellIteration);
  tellEnd(outcome, line.loop.tolerance, true);
  const DomainParameters& p = outcome.values;
  tell("size " + formatNumber(p.rates.size) + ", background scale " + formatNumber(p.rates.backgroundScale) +
       ", foreground scale " + formatNumber(p.rates.foregroundScale) + " (enrichment " + formatNumber(p.enrichment()) +
       "), weaker part scale " + formatNumber(p.rates.weakScale) + " share " + formatNumber(p.rates.weakShare) +
       " (enrichment " + formatNumber(p.weakEnrichment()) + "), enter probability " + formatNumber(p.enter) +
       ", stay probability " + formatNumber(p.stay) + " (domains of " + formatNumber(p.meanDomainLength()) +
       " positions on average)");
  // A file all the same: the workflow's runs go on, and say nothing stands out.
  if (const ForegroundGain g = foregroundOverBackground(model, p, outcome.logLikelihood); g.gain < g.cost)
    tell("warning: no foreground found: the foreground raises the log-likelihood by " + formatNumber(g.gain) +
         " over the background alone, less than the " + formatNumber(g.cost) +
         " its five values cost (BIC); its domains are the noise's");
  writeDomainParameterFile(line.parameterFile, p);
  tell("wrote " + shown(line.parameterFile));
}

// ---- noise: the domain model whose background follows correlated noise,
// fitted to a folder as domain is, into a domain parameter file with its values.
void fitNoiseDomain(const FitCommandLine& line) {
  const int threads = threadsOf(line);
  const BinFolder folder = readBinFolder(line.folder);
  const ExcludedBins excluded(folder);
  const DomainParameters settings = domainSettings(line, folder, excluded, threads);
  // A control too sparse to give a level in its wide window leaves the bins
  // of its empty windows at the floor, where every treatment read would
  // stand out as a domain.
  if (settings.source == LevelSource::Control) {
    const double windowReads = static_cast<double>(settings.windows().largeBins) * settings.levelFloor / FloorShareOfMean;
    if (windowReads < 1)
      throw Refusal::about(line.folder, "its control holds " + formatNumber(windowReads) + " reads a window of " +
                                            formatNumber(settings.largeWindow) +
                                            " positions on average, too few to give a background level; fit "
                                            "without the control (no parameter file written)");
  }
  NoiseDomainFit model;
  model.setThreads(threads);
  addFolder(line, folder, excluded, settings, threads, model);
  DomainParameters start = settings.noise ? settings : noiseDomainStart(model, settings);
  FitOutcome<DomainParameters> outcome = baumWelch(model, start, loopOf(line, threads), tellIteration);
  tellEnd(outcome, line.loop.tolerance, true);
  requireBackgroundFound(model, outcome.values, line.folder);
  // The domain states the data hold: the one that adds least switched off and
  // the fit made again, while one adds less than its values cost.
  static constexpr const char* StateNames[] = {"background", "weak", "strong", "peak"};
  for (;;) {
    const std::optional<WeakestDomainState> found =
        weakestDomainState(model, outcome.values, outcome.logLikelihood, threads);
    if (!found || found->netGain >= 0) break;
    const int weakest = found->state;
    const double least = found->netGain;
    tell(std::string("the ") + StateNames[weakest] + " domain state adds " +
         formatNumber(least + stateValueCost(model, weakest)) + " to the log-likelihood, less than the " +
         formatNumber(stateValueCost(model, weakest)) + " its values cost: fitted again without it");
    bool any = false;
    for (int d = 1; d < DomainStates; ++d) any = any || (d != weakest && !isSwitchedOff(outcome.values, d));
    if (!any)
      throw Refusal::about(line.folder, "no foreground found: no domain state adds more to the log-likelihood than its values cost "
                    "(BIC); no parameter file written");
    outcome = baumWelch(model, switchedOff(outcome.values, weakest), loopOf(line, threads), tellIteration);
    tellEnd(outcome, line.loop.tolerance, true);
    requireBackgroundFound(model, outcome.values, line.folder);
  }
  const DomainParameters& p = outcome.values;
  const NoiseDomainRates& n = *p.noise;
  tell("size " + formatNumber(p.rates.size) + ", background scale " + formatNumber(p.rates.backgroundScale) +
       ", noise spread " + formatNumber(n.spread) + " over " + formatNumber(p.binSize / n.jump) +
       " positions, enrichments " + formatNumber(n.enrichment[WeakDomain]) + " (weak), " +
       formatNumber(n.enrichment[StrongDomain]) + " (strong), " + formatNumber(n.enrichment[PeakDomain]) +
       " (peaks), domains of " + formatNumber(p.binSize / (1 - n.domainStay)) + " and peaks of " +
       formatNumber(p.binSize / (1 - n.peakStay)) + " positions on average, " +
       formatNumber(100 * foregroundShareAtRest(n)) + " % of the bins in the foreground");
  writeDomainParameterFile(line.parameterFile, p);
  tell("wrote " + shown(line.parameterFile));
}

// Every named value of the file but the model's, in the file's order, then
// what follows from them.
std::string describeDomain(const std::string& parameterFile, int32_t) {
  const std::optional<DomainParameterFile> read = readIfDomainParameterFile(parameterFile);
  if (!read) throw Refusal::about(parameterFile, "not a domain parameter file (tesselfit domain writes one)");
  const DomainParameters& p = read->parameters;
  const std::vector<std::pair<std::string, std::string>> named = domainNamedValues(p);
  std::string text;
  for (const std::string& name : read->names)
    for (const auto& [known, value] : named)
      if (known == name && name != "model") text += describedLine(name, value);
  // The noise model's in the names of the two-state model's where they mean
  // the same: its strong and weak domains' enrichments and the weak domains'
  // share of the domains' bins (both have one length), for the readers of
  // either file.
  if (const std::optional<NoiseDomainRates>& n = p.noise)
    return text + describedLine("enrichment", n->enrichment[StrongDomain]) +
           describedLine("weak enrichment", n->enrichment[WeakDomain]) +
           describedLine("weak_share", n->enter[WeakDomain] / (n->enter[WeakDomain] + n->enter[StrongDomain])) +
           describedLine("mean domain length", p.binSize / (1 - n->domainStay)) +
           describedLine("mean peak length", p.binSize / (1 - n->peakStay)) +
           describedLine("noise correlation length", p.binSize / n->jump) +
           describedLine("foreground share", foregroundShareAtRest(*n));
  return text + describedLine("enrichment", p.enrichment()) + describedLine("weak enrichment", p.weakEnrichment()) +
         describedLine("mean domain length", p.meanDomainLength());
}

// ---- The model of conditions with replicates (tesselcontrast): a design
// file of the replicates' folders; its own parameter file.

void fitContrastModel(const FitCommandLine& line) {
  const int threads = threadsOf(line);
  const DesignChoice chosen = chooseConditions(readDesignFile(line.designFile), {});
  const ContrastInput input = readContrastInput(chosen.replicates, threads);
  const ContrastValues shape = contrastShapeOf(chosen.conditions, chosen.replicates, input, 3);
  tell(formatNumber(static_cast<int64_t>(chosen.replicates.size())) + " replicates of " +
       formatNumber(static_cast<int64_t>(chosen.conditions.size())) + " conditions, " +
       formatNumber(static_cast<int64_t>(input.chromosomes.size())) + " chromosomes");
  ContrastValues start;
  if (line.initialFile) {
    start = valuesForDesign(readContrastParameterFile(*line.initialFile), shape, *line.initialFile);
  } else {
    start = contrastStart(input.bins, shape);
    const double correlation = weighEvidence(input.bins, start, threads);
    tell("neighbouring bins' correlation " + formatNumber(correlation) + ": evidence weight " +
         formatNumber(start.evidenceWeight));
  }
  const ContrastFit fit = fitContrast(input.bins, start, loopOf(line, threads), [](const ContrastFitStep& step) {
    tell("iteration " + std::to_string(step.iteration) + ": log-likelihood " + seventeenDigits(step.logLikelihood));
  });
  tell("the fit's values at iteration " + std::to_string(fit.iterations) + ", log-likelihood " +
       seventeenDigits(fit.logLikelihood));
  writeContrastParameterFile(line.parameterFile, fit.values);
}

std::string describeContrast(const std::string& parameterFile, int32_t) {
  const ContrastValues values = readContrastParameterFile(parameterFile);
  std::string text = describedLine("condition_states", std::to_string(values.conditionStates)) +
                     describedLine("outlier_share", values.outlierShare) +
                     describedLine("evidence_weight", values.evidenceWeight);
  for (const std::string& condition : values.conditions) text += describedLine("condition", condition);
  for (const ReplicateValues& replicate : values.replicates) {
    text += describedLine("background " + replicate.name, replicate.background);
    for (size_t k = 0; k < replicate.strengths.size(); ++k)
      text += describedLine("strength " + std::to_string(k + 1) + " " + replicate.name, replicate.strengths[k]);
    text += describedLine("size " + replicate.name, replicate.size);
  }
  return text;
}

constexpr FitModelEntry Models[] = {
    {"count", false, fitObservationFiles<CountProgram>, CountProgram::describe},
    {"difference", false, fitObservationFiles<DifferenceProgram>, DifferenceProgram::describe},
    {"domain", true, fitDomain, describeDomain},
    {"noise", true, fitNoiseDomain, describeDomain},
    {"contrast", true, fitContrastModel, describeContrast, true},
};

}  // namespace

const FitModelEntry* fitModelNamed(std::string_view name) {
  for (const FitModelEntry& model : Models)
    if (model.name == name) return &model;
  return nullptr;
}

std::string fitModelNames() {
  std::string names;
  for (size_t k = 0; k < std::size(Models); ++k)
    names += (k == 0 ? "" : k + 1 == std::size(Models) ? " nor " : ", ") + std::string(Models[k].name);
  return names;
}

std::string descriptionOf(const FitModelEntry& model, const FitCommandLine& line) {
  return describedLine("model", std::string(model.name)) + model.describe(line.parameterFile, line.binSize);
}

}  // namespace tessel
