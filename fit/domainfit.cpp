// Domain model of the fit.
#include "domainfit.hpp"

#include "linesearch.hpp"
#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tessel {

namespace {

// The weighed classes of one state for its maximisation: each class's count,
// level and posterior weight, and the weights summed by count for the
// ln Gamma(k + size) terms.
struct StateData {
  std::vector<double> count, level, weight;
  std::vector<std::pair<double, double>> weightOfCount;  // count, summed weight
};

// share, when given, takes each class's share of the weight (a part of the
// foreground's mixture).
StateData stateData(const std::vector<BinClass>& classes, const std::vector<double>& occupancy,
                    const std::vector<double>* share = nullptr) {
  StateData d;
  std::map<int32_t, double> byCount;
  for (size_t c = 0; c < classes.size(); ++c) {
    const double weight = share ? occupancy[c] * (*share)[c] : occupancy[c];
    if (classes[c].missing || !(weight > 0)) continue;
    d.count.push_back(classes[c].count);
    d.level.push_back(levelOfClass(classes[c].levelClass));
    d.weight.push_back(weight);
    byCount[classes[c].count] += weight;
  }
  for (const auto& [k, w] : byCount) d.weightOfCount.emplace_back(static_cast<double>(k), w);
  return d;
}

// The scale that maximises the state's expected log-likelihood for a size:
// the root of sum w r (k - mu) / (r + mu), which falls as the scale grows.
double bestScale(const StateData& d, double size, double start) {
  double u = std::log(start);
  for (int step = 0; step < 60; ++step) {
    const double scale = std::exp(u);
    double g = 0, slope = 0;
    for (size_t c = 0; c < d.count.size(); ++c) {
      const double mu = scale * d.level[c], k = d.count[c], w = d.weight[c];
      const double over = 1 / (size + mu);
      g += w * size * (k - mu) * over;
      slope -= w * size * mu * (size + k) * over * over;
    }
    if (!(slope < 0)) break;
    const double move = std::clamp(-g / slope, -2.0, 2.0);
    u += move;
    if (std::fabs(move) < 1e-12) break;
  }
  return std::exp(u);
}

// The state's expected log-likelihood, less the terms that depend on neither.
double stateLikelihood(const StateData& d, double scale, double size) {
  double value = 0;
  for (const auto& [k, w] : d.weightOfCount) value += w * (gammaln(k + size) - gammaln(size));
  const double logSize = std::log(size), logScale = std::log(scale);
  for (size_t c = 0; c < d.count.size(); ++c) {
    const double mu = scale * d.level[c], k = d.count[c];
    value += d.weight[c] * (size * logSize - (size + k) * std::log(size + mu) +
                            (k > 0 ? k * (logScale + std::log(d.level[c])) : 0.0));
  }
  return value;
}

// The three parts' scales and their one size: the size by golden-section
// search of ln size within 0.5 of the last one (a Baum-Welch step moves it by
// less once the first steps are done; a size beyond is reached over several
// steps), each point with each part's best scale from the scales of the point
// before, the parts' expected log-likelihoods added up. Parts without weight
// keep their scale.
constexpr size_t Parts = 3;
using Scales = std::array<double, Parts>;

double partsLikelihood(const std::array<StateData, Parts>& parts, Scales& scales, double size) {
  double value = 0;
  for (size_t k = 0; k < Parts; ++k) {
    if (parts[k].count.empty()) continue;
    scales[k] = bestScale(parts[k], size, scales[k]);
    value += stateLikelihood(parts[k], scales[k], size);
  }
  return value;
}

void maximiseParts(const std::array<StateData, Parts>& parts, Scales& scales, double& size) {
  constexpr double LowestLog = -6.9, HighestLog = 13.8;  // sizes of 0.001 to 10^6
  const CarriedPoint<Scales> best = goldenSectionMaximum(
      [&](double logSize, Scales& at) { return partsLikelihood(parts, at, std::exp(logSize)); },
      std::max(LowestLog, std::log(size) - 0.5), std::min(HighestLog, std::log(size) + 0.5), scales, 32, 1e-5);
  // Keep the last size unless the search found a better one.
  Scales scalesLast = scales;
  const double last = partsLikelihood(parts, scalesLast, size);
  if (best.value >= last) {
    size = std::exp(best.x);
    scales = best.state;
  } else {
    scales = scalesLast;
  }
}

double logit(double p) { return std::log(p) - std::log1p(-p); }
double logistic(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

void DomainFit::addChromosome(const int32_t* counts, const double* level, const uint8_t* missing, int32_t bins) {
  std::vector<ClassIndex> classOf(static_cast<size_t>(bins));
  classifyBins(counts, level, missing, bins, classes_, classOf.data());
  chains_.add(std::move(classOf), classes_.size());
}

ClassTable DomainFit::classTable(const Values& values) const {
  ClassTable table;
  table.weights.reserve(classes().size());
  table.logTotals.reserve(classes().size());
  for (const BinClass& c : classes()) {
    const WeighedClass weighed = weighDomainClass(values.rates, c);
    table.weights.push_back({{weighed.pair.w0, weighed.pair.w1}});
    table.logTotals.push_back(weighed.logTotal);
  }
  return table;
}

DomainFit::Values DomainFit::maximise(const ExpectedCounts& counts, const Values& values) const {
  const std::vector<BinClass>& classes = this->classes();
  const size_t classCount = classes.size();
  DomainParameters fitted = values;
  // The foreground's two parts: each class's foreground weight split by the
  // parts' shares of its probability under the current values.
  std::vector<double> strongShare(classCount), weakShare(classCount);
  double weakWeight = 0, foregroundWeight = 0;
  for (size_t c = 0; c < classCount; ++c) {
    const BinClass& bin = classes[c];
    if (bin.missing) continue;
    const ForegroundParts parts = foregroundParts(values.rates, bin.count, levelOfClass(bin.levelClass));
    const double weak = 1 / (1 + std::exp(parts.strong - parts.weak));
    weakShare[c] = weak;
    strongShare[c] = 1 - weak;
    weakWeight += counts.occupancy[1][c] * weak;
    foregroundWeight += counts.occupancy[1][c];
  }
  std::array<StateData, Parts> weighed{stateData(classes, counts.occupancy[0]),
                                       stateData(classes, counts.occupancy[1], &strongShare),
                                       stateData(classes, counts.occupancy[1], &weakShare)};
  Scales scales{fitted.rates.backgroundScale, fitted.rates.foregroundScale, fitted.rates.weakScale};
  maximiseParts(weighed, scales, fitted.rates.size);
  fitted.rates.backgroundScale = scales[0];
  fitted.rates.foregroundScale = scales[1];
  fitted.rates.weakScale = scales[2];
  fitted.rates.weakShare = weakWeight / foregroundWeight;
  // The stronger part is the one named foreground_scale.
  if (fitted.rates.weakScale > fitted.rates.foregroundScale) {
    std::swap(fitted.rates.weakScale, fitted.rates.foregroundScale);
    fitted.rates.weakShare = 1 - fitted.rates.weakShare;
  }
  const ChainTransitions chain = maximisedChain(counts);
  fitted.enter = chain.enter;
  fitted.stay = chain.stay;
  return fitted;
}

FittedChecks DomainFit::checks(const Values& values) {
  const DomainRates& r = values.rates;
  FittedChecks checks;
  for (const double rate : {r.backgroundScale, r.foregroundScale, r.weakScale, r.size})
    checks.push_back({"a fitted scale or size", rate, ValueDomain::Rate});
  checks.push_back({"the fitted share of the foreground's weaker part", r.weakShare, ValueDomain::OpenProbability});
  for (FittedCheck& check : chainChecks(values.enter, values.stay, "domain")) checks.push_back(std::move(check));
  return checks;
}

double DomainFit::backgroundOnlyLogLikelihood(const Values& like) const {
  const std::vector<BinClass>& classes = this->classes();
  std::vector<double> all(classes.size(), 0.0);
  for (size_t c = 0; c < classes.size() && c < chains_.binsOfClass.size(); ++c) all[c] = chains_.binsOfClass[c];
  const StateData d = stateData(classes, all);
  if (d.count.empty()) return 0;
  constexpr double LowestLog = -6.9, HighestLog = 13.8;  // sizes of 0.001 to 10^6
  const CarriedPoint<double> best = goldenSectionMaximum(
      [&](double logSize, double& scale) {
        scale = bestScale(d, std::exp(logSize), scale);
        return stateLikelihood(d, scale, std::exp(logSize));
      },
      LowestLog, HighestLog, like.rates.backgroundScale, 64, 1e-6);
  double value = 0;
  for (size_t c = 0; c < d.count.size(); ++c)
    value += d.weight[c] * logNegativeBinomial(static_cast<int32_t>(d.count[c]), best.state * d.level[c], std::exp(best.x));
  return value;
}

ForegroundGain foregroundOverBackground(const DomainFit& fit, const DomainParameters& fitted, double logLikelihood) {
  double bins = 0;
  for (size_t c = 0; c < fit.classes().size() && c < fit.chains().binsOfClass.size(); ++c)
    if (!fit.classes()[c].missing) bins += fit.chains().binsOfClass[c];
  // The foreground's two scales, the weaker part's share, enter and stay.
  return {logLikelihood - fit.backgroundOnlyLogLikelihood(fitted), 0.5 * 5 * std::log(std::max(bins, 2.0))};
}

DomainFit::Point DomainFit::pointOf(const Values& p) {
  return {std::log(p.rates.backgroundScale), std::log(p.rates.foregroundScale), std::log(p.rates.weakScale),
          std::log(p.rates.size),            logit(p.rates.weakShare),          logit(p.enter),
          logit(p.stay)};
}

DomainFit::Values DomainFit::valuesAt(const Point& x, Values p) {
  p.rates.backgroundScale = std::exp(x[0]);
  p.rates.foregroundScale = std::exp(x[1]);
  p.rates.weakScale = std::exp(x[2]);
  p.rates.size = std::exp(x[3]);
  p.rates.weakShare = logistic(x[4]);
  p.enter = logistic(x[5]);
  p.stay = logistic(x[6]);
  return p;
}

}  // namespace tessel
