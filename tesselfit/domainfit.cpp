// Baum-Welch of the domain model.
#include "domainfit.hpp"

#include "domain.hpp"
#include "forwardbackward.hpp"
#include "numerics.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <array>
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
// steps), each point with each part's best scale, the parts' expected
// log-likelihoods added up. Parts without weight keep their scale.
constexpr size_t Parts = 3;

double partsLikelihood(const std::array<StateData, Parts>& parts, std::array<double, Parts>& scales, double size) {
  double value = 0;
  for (size_t k = 0; k < Parts; ++k) {
    if (parts[k].count.empty()) continue;
    scales[k] = bestScale(parts[k], size, scales[k]);
    value += stateLikelihood(parts[k], scales[k], size);
  }
  return value;
}

void maximiseParts(const std::array<StateData, Parts>& parts, std::array<double, Parts>& scales, double& size) {
  constexpr double LowestLog = -6.9, HighestLog = 13.8;  // sizes of 0.001 to 10^6
  double lo = std::max(LowestLog, std::log(size) - 0.5), hi = std::min(HighestLog, std::log(size) + 0.5);
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
  std::array<double, Parts> scalesA = scales, scalesB = scales;
  double fa = partsLikelihood(parts, scalesA, std::exp(a)), fb = partsLikelihood(parts, scalesB, std::exp(b));
  for (int step = 0; step < 32 && hi - lo > 1e-5; ++step) {
    if (fa < fb) {
      lo = a;
      a = b, fa = fb, scalesA = scalesB;
      b = lo + golden * (hi - lo);
      fb = partsLikelihood(parts, scalesB, std::exp(b));
    } else {
      hi = b;
      b = a, fb = fa, scalesB = scalesA;
      a = hi - golden * (hi - lo);
      fa = partsLikelihood(parts, scalesA, std::exp(a));
    }
  }
  // Keep the last size unless the search found a better one.
  std::array<double, Parts> scalesLast = scales;
  const double last = partsLikelihood(parts, scalesLast, size);
  if ((fa > fb ? fa : fb) >= last) {
    size = std::exp(fa > fb ? a : b);
    scales = fa > fb ? scalesA : scalesB;
  } else {
    scales = scalesLast;
  }
}

// Each part of a chromosome's chain; a part begins after a bin of certain
// state past every multiple of this (the domain model's pairs rarely are, so
// a chromosome is mostly one part).
constexpr int64_t PartBins = int64_t(1) << 18;
constexpr size_t UnitBins = size_t(1) << 20;

}  // namespace

void countClassBins(DomainFitData& data) {
  data.binsOfClass.assign(static_cast<size_t>(data.classes.size()), 0.0);
  std::vector<int64_t> counted(static_cast<size_t>(data.classes.size()));
  for (const std::vector<int32_t>& chromosome : data.classOf)
    for (size_t i = 1; i < chromosome.size(); ++i) ++counted[static_cast<size_t>(chromosome[i])];
  for (size_t c = 0; c < counted.size(); ++c) data.binsOfClass[c] = static_cast<double>(counted[c]);
}

DomainParameters domainStart(const DomainFitData& data, DomainParameters p) {
  double counts = 0, levels = 0;
  const std::vector<BinClass>& classes = data.classes.classes();
  for (size_t c = 0; c < classes.size(); ++c) {
    if (classes[c].missing) continue;
    counts += data.binsOfClass[c] * classes[c].count;
    levels += data.binsOfClass[c] * levelOfClass(classes[c].levelClass);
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

namespace {

// One Baum-Welch step: the log-likelihood of values and the values its
// expected counts maximise. Throws the refusal of fitted values outside the
// model's domain.
struct Step {
  double logLikelihood;
  DomainParameters next;
};

Step baumWelchStep(const DomainFitData& data, const DomainParameters& values, const DomainFitOptions& options,
                   std::vector<ForwardValues>& forward, int iteration) {
  const std::vector<BinClass>& classes = data.classes.classes();
  const int classCount = data.classes.size();
  const DomainEmissionModel model(values.rates, classes);
  std::vector<ClassWeights> weights(static_cast<size_t>(classCount));
  for (int c = 0; c < classCount; ++c) weights[static_cast<size_t>(c)] = {{model.pairFor(c).w0, model.pairFor(c).w1}};
  const TransitionTable table = values.transitions();
  std::vector<WideChainPart> parts;
  for (const std::vector<int32_t>& chromosome : data.classOf)
    appendChainParts(chromosome.data(), static_cast<int64_t>(chromosome.size()), weights.data(), PartBins, parts);
  // Consecutive parts of at least UnitBins bins together are a unit of work
  // with counts of its own (the classes are many: one set of counts a part of
  // a genome of many contigs would not fit), added in unit order: the same
  // sums on any number of threads.
  std::vector<size_t> unitStart{0};
  for (size_t p = 0, bins = 0; p < parts.size(); ++p) {
    bins += static_cast<size_t>(parts[p].to - parts[p].from);
    if (bins >= UnitBins && p + 1 < parts.size()) unitStart.push_back(p + 1), bins = 0;
  }
  unitStart.push_back(parts.size());
  const size_t units = unitStart.size() - 1;
  std::vector<ExpectedCounts> unitCounts(units, ExpectedCounts(classCount));
  const int lanes = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(units), 1, std::max(options.threads, 1)));
  if (forward.size() < static_cast<size_t>(lanes)) forward.resize(static_cast<size_t>(lanes));
  std::atomic<size_t> next{0};
  forEachPart(lanes, lanes, [&](int64_t lane) {
    for (size_t u; (u = next.fetch_add(1)) < units;)
      for (size_t p = unitStart[u]; p < unitStart[u + 1]; ++p)
        addPosteriors(parts[p], weights.data(), table, forward[static_cast<size_t>(lane)], unitCounts[u]);
  });
  ExpectedCounts counts(classCount);
  for (const ExpectedCounts& unit : unitCounts) counts.add(unit);
  Step step{counts.scaledLogLikelihood, values};
  for (int c = 0; c < classCount; ++c)
    if (data.binsOfClass[static_cast<size_t>(c)] > 0) step.logLikelihood += data.binsOfClass[static_cast<size_t>(c)] * model.logTotal(c);

  DomainParameters& fitted = step.next;
  // The foreground's two parts: each class's foreground weight split by the
  // parts' shares of its probability under the current values.
  std::vector<double> strongShare(static_cast<size_t>(classCount)), weakShare(static_cast<size_t>(classCount));
  double weakWeight = 0, foregroundWeight = 0;
  for (int c = 0; c < classCount; ++c) {
    const BinClass& bin = classes[static_cast<size_t>(c)];
    if (bin.missing) continue;
    const ForegroundParts parts = foregroundParts(values.rates, bin.count, levelOfClass(bin.levelClass));
    const double weak = 1 / (1 + std::exp(parts.strong - parts.weak));
    weakShare[static_cast<size_t>(c)] = weak;
    strongShare[static_cast<size_t>(c)] = 1 - weak;
    weakWeight += counts.occupancy[1][static_cast<size_t>(c)] * weak;
    foregroundWeight += counts.occupancy[1][static_cast<size_t>(c)];
  }
  std::array<StateData, Parts> weighed{stateData(classes, counts.occupancy[0]),
                                    stateData(classes, counts.occupancy[1], &strongShare),
                                    stateData(classes, counts.occupancy[1], &weakShare)};
  std::array<double, Parts> scales{fitted.rates.backgroundScale, fitted.rates.foregroundScale, fitted.rates.weakScale};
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
  fitted.enter = counts.transitions[0][1] / (counts.transitions[0][0] + counts.transitions[0][1]);
  fitted.stay = counts.transitions[1][1] / (counts.transitions[1][0] + counts.transitions[1][1]);
  const std::string after = " after iteration " + std::to_string(iteration);
  for (const double rate : {fitted.rates.backgroundScale, fitted.rates.foregroundScale, fitted.rates.weakScale,
                            fitted.rates.size})
    if (!isRate(rate)) throw Refusal("a fitted scale or size is not positive and finite" + after);
  if (!isOpenProbability(fitted.rates.weakShare))
    throw Refusal("the fitted share of the foreground's weaker part does not lie strictly between 0 and 1" + after);
  if (!isOpenProbability(fitted.enter))
    throw Refusal("the fitted enter probability does not lie strictly between 0 and 1" + after +
                  " (no foreground domain begins)");
  if (!isOpenProbability(fitted.stay))
    throw Refusal("the fitted stay probability does not lie strictly between 0 and 1" + after);
  return step;
}

// The fitted values as a point of the plane where every value is free: the
// logarithms of scales and sizes, the log-odds of shares and probabilities.
constexpr size_t Free = 7;
using Point = std::array<double, Free>;

double logit(double p) { return std::log(p) - std::log1p(-p); }
double logistic(double x) { return 1 / (1 + std::exp(-x)); }

Point pointOf(const DomainParameters& p) {
  return {std::log(p.rates.backgroundScale), std::log(p.rates.foregroundScale), std::log(p.rates.weakScale),
          std::log(p.rates.size),            logit(p.rates.weakShare),          logit(p.enter),
          logit(p.stay)};
}

DomainParameters valuesAt(const Point& x, DomainParameters p) {
  p.rates.backgroundScale = std::exp(x[0]);
  p.rates.foregroundScale = std::exp(x[1]);
  p.rates.weakScale = std::exp(x[2]);
  p.rates.size = std::exp(x[3]);
  p.rates.weakShare = logistic(x[4]);
  p.enter = logistic(x[5]);
  p.stay = logistic(x[6]);
  return p;
}

bool inDomain(const DomainParameters& p) {
  for (const double rate : {p.rates.backgroundScale, p.rates.foregroundScale, p.rates.weakScale, p.rates.size})
    if (!isRate(rate)) return false;
  return isOpenProbability(p.rates.weakShare) && isOpenProbability(p.enter) && isOpenProbability(p.stay);
}

}  // namespace

// Baum-Welch converges slowly where the foreground's two parts trade bins:
// each cycle of two steps is extrapolated along the squared step (the SQUAREM
// scheme), and the point reached is kept only when it is more likely than the
// second step's; otherwise the plain steps go on. Every value reported is one
// of a point kept, so the log-likelihood never falls.
DomainFitOutcome fitDomain(const DomainFitData& data, const DomainParameters& start, const DomainFitOptions& options,
                           const std::function<void(int, double)>& onIteration) {
  DomainFitOutcome outcome;
  std::vector<ForwardValues> forward(static_cast<size_t>(std::max(options.threads, 1)));
  int steps = 0;
  const auto step = [&](const DomainParameters& values) { return baumWelchStep(data, values, options, forward, ++steps); };
  DomainParameters current = start;
  Step here = step(current);  // the likelihood of current and the step from it
  int reported = 1;
  onIteration(reported, here.logLikelihood);
  outcome.parameters = current;
  outcome.logLikelihood = here.logLikelihood;
  const auto settle = [&](const DomainParameters& values, const Step& at) {
    const double change = (at.logLikelihood - outcome.logLikelihood) / std::fabs(outcome.logLikelihood);
    current = values;
    here = at;
    onIteration(++reported, at.logLikelihood);
    outcome.lastChange = change;
    outcome.parameters = values;
    outcome.logLikelihood = at.logLikelihood;
    return std::fabs(change) < options.tolerance;
  };
  while (reported < options.maxIterations) {
    const DomainParameters first = here.next;
    const Step atFirst = step(first);
    if (settle(first, atFirst)) {
      outcome.converged = true;
      break;
    }
    if (reported >= options.maxIterations) break;
    // current is now first; its step, second, is the plain next point.
    const Point x0 = pointOf(outcome.parameters), x1 = pointOf(here.next);
    const Step atSecond = step(here.next);
    const Point x2 = pointOf(atSecond.next);
    Point r{}, v{};
    double rr = 0, vv = 0;
    for (size_t k = 0; k < Free; ++k) {
      r[k] = x1[k] - x0[k];
      v[k] = (x2[k] - x1[k]) - r[k];
      rr += r[k] * r[k];
      vv += v[k] * v[k];
    }
    bool extrapolated = false;
    if (vv > 0 && rr > 0) {
      const double alpha = std::min(-1.0, -std::sqrt(rr / vv));
      Point x{};
      for (size_t k = 0; k < Free; ++k) x[k] = x0[k] - 2 * alpha * r[k] + alpha * alpha * v[k];
      const DomainParameters jumped = valuesAt(x, current);
      if (inDomain(jumped)) {
        try {
          const Step atJump = step(jumped);
          if (atJump.logLikelihood > atSecond.logLikelihood) {
            extrapolated = true;
            if (settle(jumped, atJump)) {
              outcome.converged = true;
              break;
            }
          }
        } catch (const Refusal&) {
          // A point the step cannot leave within the domain: the plain step instead.
        }
      }
    }
    if (!extrapolated && settle(here.next, atSecond)) {
      outcome.converged = true;
      break;
    }
  }
  outcome.iterations = reported;
  outcome.steps = steps;
  return outcome;
}

}  // namespace tessel
