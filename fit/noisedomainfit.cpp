// Domain model with correlated noise, of the fit.
#include "noisedomainfit.hpp"

#include "console.hpp"
#include "linesearch.hpp"
#include "numerics.hpp"
#include "refusal.hpp"
#include "threads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tessel {

namespace {

// A state is a domain and a noise level together: domainOf(x) gives the domain and x % NoiseLevels
// the level.
constexpr int K = NoiseDomainStates;
// The values Newton's method moves: ln backgroundScale, for weak, strong and
// peak ln enrichment - 2 spread (at least 0), and the spread.
constexpr int Free = 5;
using Means = std::array<double, Free>;
constexpr double LowestSpread = 0.01, HighestSpread = 2, HighestExcess = 9.2;  // an enrichment of 10^4 over the bound

// The weighed classes: each class's count, ln level and weight under every state.
struct Weighed {
  // The three vectors run in parallel, one entry for each class kept. Classes without weight are
  // dropped, so an index here is not the index of the class in classes().
  std::vector<double> count, logLevel;
  std::vector<std::array<double, K>> weight;
  std::vector<std::pair<double, double>> weightOfCount;  // count, summed weight
  int threads = 1;
};

Weighed weighedClasses(const std::vector<BinClass>& classes, const StateChainCounts& counts, int threads) {
  Weighed w;
  w.threads = threads;
  // Collects the weight by read count, because the gammaln terms of emissionLikelihood depend on
  // the count and the size alone and so need working out once per distinct count.
  std::map<int32_t, double> byCount;
  for (size_t c = 0; c < classes.size(); ++c) {
    if (classes[c].missing) continue;
    std::array<double, K> weight{};
    double total = 0;
    // Stores the expected number of bins of class c in state x and adds it to the total in one go.
    // The class index must be the one the counts were made with.
    for (int x = 0; x < K; ++x) total += weight[static_cast<size_t>(x)] = counts.occupancyOf(static_cast<int32_t>(c), x);
    // Written as a negation so that a total that is not a number is dropped along with a total of
    // zero.
    if (!(total > 0)) continue;
    w.count.push_back(classes[c].count);
    w.logLevel.push_back(std::log(levelOfClass(classes[c].levelClass)));
    w.weight.push_back(weight);
    byCount[classes[c].count] += total;
  }
  for (const auto& [k, total] : byCount) w.weightOfCount.emplace_back(static_cast<double>(k), total);
  return w;
}

// ln mean - ln level of state x at the point, and its derivatives by the point's values.
double logMeanOver(const Means& t, int x, std::array<double, Free>* slope = nullptr) {
  const int d = domainOf(x);
  // For a domain state ln enrichment is t[d] + EnrichmentOverNoise * t[4], so the spread enters
  // the mean twice: through the noise level and through the enrichment. Both factors are gathered
  // in z, which is therefore also the derivative by the spread.
  const double z = noiseValue(x % NoiseLevels) + (d != Background ? EnrichmentOverNoise : 0.0);
  if (slope) {
    *slope = {1, 0, 0, 0, z};
    if (d != Background) (*slope)[static_cast<size_t>(d)] = 1;
  }
  return t[0] + (d != Background ? t[static_cast<size_t>(d)] : 0.0) + t[4] * z;
}

// The expected log-likelihood's terms that depend on the means, for a size:
// summed over chunks of classes on the threads, the chunks added in order, so
// that any number of threads gives the same sums.
double meanTerms(const Weighed& w, const Means& t, double size, std::array<double, Free>* gradient = nullptr,
                 std::array<double, Free * Free>* hessian = nullptr) {
  std::array<double, K> offset{};
  std::array<std::array<double, Free>, K> slope{};
  // The offset and slope of a state are the same for every class, since the level only adds to ln
  // mean. They are worked out once here and shared by the threads for reading.
  for (int x = 0; x < K; ++x) offset[static_cast<size_t>(x)] = logMeanOver(t, x, &slope[static_cast<size_t>(x)]);
  struct Sums {
    double value = 0;
    std::array<double, Free> gradient{};
    std::array<double, Free * Free> hessian{};
  };
  constexpr size_t ChunkClasses = 256;
  // Rounds up, so a last partial chunk counts: 600 classes give (600 + 255) / 256 = 3 chunks. The
  // chunk size must not depend on the number of threads, or the rounding of the sums would.
  const size_t classes = w.count.size(), chunks = (classes + ChunkClasses - 1) / ChunkClasses;
  std::vector<Sums> sums(chunks);
  // The gradient and the hessian go together: a caller that passes the first must pass the second,
  // which is filled below without a test of its own.
  const bool derivatives = gradient != nullptr;
  forEachPart(w.threads, static_cast<int64_t>(chunks), [&](int64_t chunk) {
    // Each chunk writes to its own Sums, so the threads need no lock.
    Sums& sum = sums[static_cast<size_t>(chunk)];
    const size_t from = static_cast<size_t>(chunk) * ChunkClasses, to = std::min(classes, from + ChunkClasses);
    for (size_t c = from; c < to; ++c) {
      const double k = w.count[c];
      for (int x = 0; x < K; ++x) {
        const double weight = w.weight[c][static_cast<size_t>(x)];
        if (!(weight > 0)) continue;
        const double eta = w.logLevel[c] + offset[static_cast<size_t>(x)], mean = std::exp(eta);
        // The negative binomial's log-likelihood in eta = ln mean, without the terms free of the
        // mean, which emissionLikelihood adds. Values are therefore comparable only at the same
        // size.
        sum.value += weight * (k * eta - (size + k) * std::log(size + mean));
        if (!derivatives) continue;
        const double over = 1 / (size + mean);
        // First and second derivative of that term by eta. With k = 3, size = 5, mean = 5 and
        // weight 1, g = 5 * (3 - 5) / 10 = -1 and h = -5 * 5 * 8 / 100 = -2. As h is never
        // positive, the sum is concave in the point.
        const double g = weight * size * (k - mean) * over, h = -weight * size * mean * (size + k) * over * over;
        const std::array<double, Free>& s = slope[static_cast<size_t>(x)];
        for (int i = 0; i < Free; ++i) {
          // Chain rule: eta is linear in the point, so the slopes are constants and no second
          // derivative of eta appears. A background state has slope 0 for the three enrichments,
          // and its rows are skipped.
          if (s[static_cast<size_t>(i)] == 0) continue;
          sum.gradient[static_cast<size_t>(i)] += g * s[static_cast<size_t>(i)];
          for (int j = 0; j < Free; ++j)
            sum.hessian[static_cast<size_t>(i * Free + j)] += h * s[static_cast<size_t>(i)] * s[static_cast<size_t>(j)];
        }
      }
    }
  });
  if (gradient) gradient->fill(0), hessian->fill(0);
  double value = 0;
  for (const Sums& sum : sums) {
    value += sum.value;
    if (!derivatives) continue;
    for (int i = 0; i < Free; ++i) (*gradient)[static_cast<size_t>(i)] += sum.gradient[static_cast<size_t>(i)];
    for (int i = 0; i < Free * Free; ++i) (*hessian)[static_cast<size_t>(i)] += sum.hessian[static_cast<size_t>(i)];
  }
  return value;
}

// The whole expected log-likelihood of the emissions, less the terms of neither.
double emissionLikelihood(const Weighed& w, const Means& t, double size) {
  double value = meanTerms(w, t, size);
  double total = 0;
  for (const auto& [k, weight] : w.weightOfCount) {
    // The term -gammaln(k + 1) is left out, as it depends on neither the means nor the size. It is
    // the same in every value compared here.
    value += weight * (gammaln(k + size) - gammaln(size));
    total += weight;
  }
  return value + total * size * std::log(size);
}

// Index 0 is ln backgroundScale and has no bounds, index 4 is the spread, and 1 to 3 are the
// enrichments' excess, whose lower bound 0 keeps ln enrichment at least EnrichmentOverNoise times
// the spread.
double lowerOf(int i) { return i == 0 ? -INFINITY : i == 4 ? LowestSpread : 0.0; }
double upperOf(int i) { return i == 0 ? INFINITY : i == 4 ? HighestSpread : HighestExcess; }

// Solves the n x n system m x = b in place by Gaussian elimination with
// partial pivoting; false when it is singular.
bool solve(std::array<double, Free * Free>& m, std::array<double, Free>& b, int n) {
  // Only the leading n x n block is used, but rows stay Free entries apart, so the caller must
  // fill m with that stride. Both m and b are overwritten, and b ends as the solution.
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int row = col + 1; row < n; ++row)
      if (std::fabs(m[static_cast<size_t>(row * Free + col)]) > std::fabs(m[static_cast<size_t>(pivot * Free + col)])) pivot = row;
    // The negated comparison also stops at a pivot that is not a number.
    if (!(std::fabs(m[static_cast<size_t>(pivot * Free + col)]) > 0)) return false;
    for (int j = 0; j < n; ++j) std::swap(m[static_cast<size_t>(col * Free + j)], m[static_cast<size_t>(pivot * Free + j)]);
    std::swap(b[static_cast<size_t>(col)], b[static_cast<size_t>(pivot)]);
    for (int row = col + 1; row < n; ++row) {
      const double f = m[static_cast<size_t>(row * Free + col)] / m[static_cast<size_t>(col * Free + col)];
      for (int j = col; j < n; ++j) m[static_cast<size_t>(row * Free + j)] -= f * m[static_cast<size_t>(col * Free + j)];
      b[static_cast<size_t>(row)] -= f * b[static_cast<size_t>(col)];
    }
  }
  // Back substitution from the last row up, each row using the entries of b already solved below
  // it.
  for (int row = n - 1; row >= 0; --row) {
    double v = b[static_cast<size_t>(row)];
    for (int j = row + 1; j < n; ++j) v -= m[static_cast<size_t>(row * Free + j)] * b[static_cast<size_t>(j)];
    b[static_cast<size_t>(row)] = v / m[static_cast<size_t>(row * Free + row)];
  }
  return true;
}

// Newton's method within the bounds: the expected log-likelihood is concave
// in the point (ln mean is linear in it), each step on the values not held
// at a bound and halved until it does not fall.
void maximiseMeans(const Weighed& w, Means& t, double size) {
  for (int step = 0; step < 50; ++step) {
    std::array<double, Free> g{};
    std::array<double, Free * Free> h{};
    const double here = meanTerms(w, t, size, &g, &h);
    int index[Free], n = 0;
    for (int i = 0; i < Free; ++i) {
      // A value is held only when it sits at a bound and the gradient pushes it outwards. One at a
      // bound whose gradient points inwards stays free and can leave it again.
      const bool low = t[static_cast<size_t>(i)] <= lowerOf(i) && g[static_cast<size_t>(i)] <= 0;
      const bool high = t[static_cast<size_t>(i)] >= upperOf(i) && g[static_cast<size_t>(i)] >= 0;
      // A value no bin weighs (a state without weight) stays.
      if (!low && !high && h[static_cast<size_t>(i * Free + i)] < 0) index[n++] = i;
    }
    if (n == 0) return;
    std::array<double, Free * Free> m{};
    std::array<double, Free> b{};
    for (int i = 0; i < n; ++i) {
      // Packs the free values' rows and columns into the leading block, with index[] leading back
      // to the point. The hessian is negated, so the solution is the step uphill, to be added to
      // t.
      for (int j = 0; j < n; ++j) m[static_cast<size_t>(i * Free + j)] = -h[static_cast<size_t>(index[i] * Free + index[j])];
      b[static_cast<size_t>(i)] = g[static_cast<size_t>(index[i])];
    }
    if (!solve(m, b, n)) return;
    double moved = 0;
    // Tries the full step and then halves it, 20 lengths in all (the last is 2^-19). If none is
    // accepted, moved stays 0 and the method ends with t unchanged.
    for (double scale = 1; scale > 1e-6; scale /= 2) {
      Means next = t;
      for (int i = 0; i < n; ++i) {
        const int v = index[i];
        // The limit of 2 applies after scaling: a Newton step of 6 is tried as 2, again as 2 (from
        // 3), then as 1.5. It keeps a nearly flat direction from throwing the means out of range.
        const double move = std::clamp(scale * b[static_cast<size_t>(i)], -2.0, 2.0);
        next[static_cast<size_t>(v)] = std::clamp(t[static_cast<size_t>(v)] + move, lowerOf(v), upperOf(v));
      }
      // A likelihood that is not a number fails this comparison, so such a step is shortened and
      // not taken.
      if (meanTerms(w, next, size) >= here) {
        for (int i = 0; i < Free; ++i) moved = std::max(moved, std::fabs(next[static_cast<size_t>(i)] - t[static_cast<size_t>(i)]));
        t = next;
        break;
      }
    }
    if (moved < 1e-10) return;
  }
}

// The size by golden-section search of ln size within 0.5 of the last one,
// the point's means held; kept only where the search found a better one.
void maximiseSize(const Weighed& w, const Means& t, double& size) {
  constexpr double LowestLog = -4.6, HighestLog = 9.2;  // sizes of 0.01 to 10^4
  int unused = 0;
  // The bracket is at most 1 wide in ln size, so one call changes the size by a factor of at most
  // e^0.5, about 1.65. Each section keeps 0.618 of it, which reaches the width 1e-3 after 15
  // sections. The objective carries no state, hence the unused int.
  const CarriedPoint<int> best = goldenSectionMaximum(
      [&](double logSize, int&) { return emissionLikelihood(w, t, std::exp(logSize)); },
      std::max(LowestLog, std::log(size) - 0.5), std::min(HighestLog, std::log(size) + 0.5), unused, 32, 1e-3);
  // The search returns one of its own inner points and never evaluates the current size, so
  // without this comparison the step could lower the likelihood.
  if (best.value > emissionLikelihood(w, t, size)) size = std::exp(best.x);
}

// Turns the values into Newton's point, the inverse of what maximise writes back. The noise rates
// must be present. Clamping puts the start within the bounds, so values outside them are moved
// before the first step.
Means meansOf(const DomainParameters& p) {
  const NoiseDomainRates& n = *p.noise;
  Means t{std::log(p.rates.backgroundScale), 0, 0, 0, std::clamp(n.spread, LowestSpread, HighestSpread)};
  for (int d = 1; d < DomainStates; ++d)
    t[static_cast<size_t>(d)] = std::clamp(std::log(n.enrichment[static_cast<size_t>(d)]) - EnrichmentOverNoise * t[4], 0.0, HighestExcess);
  return t;
}

}  // namespace

void NoiseDomainFit::addChromosome(const int32_t* counts, const double* level, const uint8_t* missing, double floor,
                                   int32_t bins) {
  std::vector<ClassIndex> classOf(static_cast<size_t>(bins));
  // All chromosomes share classes_, so one index means the same class throughout. The number of
  // classes is read only after this call, because ClassChains::add needs every index to lie below
  // it.
  classifyNoiseBins(counts, level, missing, floor, bins, classes_, classOf.data());
  chains_.add(std::move(classOf), classes_.size());
}

StateChainTable NoiseDomainFit::chainTable(const Values& values) const {
  try {
    return {noiseDomainChain(*values.noise), noiseDomainEmissions(values.rates, *values.noise, classes()), 0.0};
  } catch (const std::invalid_argument&) {
    // Values at the edge of the doubles (a mean of 0 or infinity).
    throw Refusal("the fitted values give a bin's probability that is not a number (background scale " +
                  formatNumber(values.rates.backgroundScale) + ", size " + formatNumber(values.rates.size) + ")");
  }
}

NoiseDomainFit::Values NoiseDomainFit::maximise(const StateChainCounts& counts, const Values& values) const {
  // Starts from a copy, so whatever is not set below keeps its value, among them the enter
  // probability of a switched-off state.
  Values fitted = values;
  NoiseDomainRates& n = *fitted.noise;
  // The emissions.
  const Weighed w = weighedClasses(classes(), counts, threads_);
  Means t = meansOf(values);
  // Takes turns: the means at the old size, the size at those means, then the means again at the
  // new size. It is not a joint maximum, and later iterations carry it on.
  maximiseMeans(w, t, fitted.rates.size);
  maximiseSize(w, t, fitted.rates.size);
  maximiseMeans(w, t, fitted.rates.size);
  fitted.rates.backgroundScale = std::exp(t[0]);
  n.spread = t[4];
  for (int d = 1; d < DomainStates; ++d)
    n.enrichment[static_cast<size_t>(d)] = std::exp(t[static_cast<size_t>(d)] + EnrichmentOverNoise * t[4]);
  // The domain states' chain.
  const std::vector<double>& xi = counts.transitions[0];
  const auto at = [&](int from, int to) { return xi[static_cast<size_t>(from * DomainStates + to)]; };
  double fromBackground = 0;
  for (int d = 0; d < DomainStates; ++d) fromBackground += at(0, d);
  // Whether a state is off is asked of the old values, so an off state stays off. The floor of
  // 1e-12 keeps a state that nothing enters from getting probability 0, which checks would refuse.
  for (int d = 1; d < DomainStates; ++d)
    if (!isSwitchedOff(values, d)) n.enter[static_cast<size_t>(d)] = std::max(at(0, d) / fromBackground, 1e-12);
  // The weak and strong states share one stay probability, so their counts are pooled. With 900
  // and 80 stays and 10 returns to the background each, it is 980 / 1000 = 0.98.
  const double domainStays = at(WeakDomain, WeakDomain) + at(StrongDomain, StrongDomain);
  const double domainLeaves = at(WeakDomain, 0) + at(StrongDomain, 0);
  n.domainStay = std::clamp(domainStays / (domainStays + domainLeaves), 1e-6, 1 - 1e-9);
  n.peakStay = std::clamp(at(PeakDomain, PeakDomain) / (at(PeakDomain, PeakDomain) + at(PeakDomain, 0)), 1e-6, 1 - 1e-9);
  // Without any counts the quotient is 0 / 0, which std::clamp passes through as not a number. The
  // last value is then kept.
  if (!std::isfinite(n.domainStay)) n.domainStay = values.noise->domainStay;
  if (!std::isfinite(n.peakStay)) n.peakStay = values.noise->peakStay;
  if (const double share = foregroundShareAtRest(n); share > MostForegroundShare) {
    // The ratio sums, over the domain states, the enter probability times the mean length of a
    // stay, 1 / (1 - stay). Scaling every enter probability alike brings it to M / (1 - M) for a
    // highest share M, and leaves the proportions between the states as they were.
    double ratio = 0;
    for (int d = 1; d < DomainStates; ++d)
      ratio += n.enter[static_cast<size_t>(d)] / (1 - (d == PeakDomain ? n.peakStay : n.domainStay));
    const double by = MostForegroundShare / (1 - MostForegroundShare) / ratio;
    for (int d = 1; d < DomainStates; ++d) n.enter[static_cast<size_t>(d)] *= by;
  }
  // The noise's jumps: every move to another level is one, and of the bins
  // that keep their level the share that drew it anew.
  const std::vector<double>& noise = counts.transitions[1];
  double jumps = 0, all = 0;
  for (int a = 0; a < NoiseLevels; ++a)
    for (int b = 0; b < NoiseLevels; ++b) {
      const double pairs = noise[static_cast<size_t>(a * NoiseLevels + b)];
      all += pairs;
      if (a != b) {
        jumps += pairs;
      } else {
        // A jump draws a level by its weight and may draw the same one. With a jump probability of
        // 0.1 and a weight of 0.4, a kept level was drawn anew with probability 0.04 / (0.9 +
        // 0.04), about 0.043.
        const double drawn = values.noise->jump * noiseWeight(a);
        jumps += pairs * drawn / (1 - values.noise->jump + drawn);
      }
    }
  if (all > 0) n.jump = std::clamp(jumps / all, lowestJump(fitted.binSize), 0.9);
  // The weaker of the two domain states is the one named weak.
  if (!isSwitchedOff(values, WeakDomain) && !isSwitchedOff(values, StrongDomain) &&
      n.enrichment[WeakDomain] > n.enrichment[StrongDomain]) {
    // The enrichment and the enter probability must move together. The stay probability is shared
    // by the two states and needs no exchange.
    std::swap(n.enrichment[WeakDomain], n.enrichment[StrongDomain]);
    std::swap(n.enter[WeakDomain], n.enter[StrongDomain]);
  }
  return fitted;
}

FittedChecks NoiseDomainFit::checks(const Values& values) {
  const NoiseDomainRates& n = *values.noise;
  // requireInside reports the first value outside its domain, so the order here decides which
  // message appears when several fail.
  FittedChecks checks;
  for (const double rate : {values.rates.backgroundScale, values.rates.size, n.spread, n.enrichment[WeakDomain],
                            n.enrichment[StrongDomain], n.enrichment[PeakDomain]})
    checks.push_back({"a fitted scale, size, spread or enrichment", rate, ValueDomain::Rate});
  checks.push_back({"the fitted noise jump probability", n.jump, ValueDomain::OpenProbability});
  for (int d = 1; d < DomainStates; ++d)
    checks.push_back({"a fitted domain enter probability", n.enter[static_cast<size_t>(d)], ValueDomain::OpenProbability,
                      " (no domain begins)"});
  checks.push_back({"the fitted domain stay probability", n.domainStay, ValueDomain::OpenProbability});
  checks.push_back({"the fitted peak stay probability", n.peakStay, ValueDomain::OpenProbability});
  return checks;
}

namespace {

// log1p keeps ln(1 - p) accurate for tiny p, such as an enter probability at its floor of 1e-12.
double logit(double p) { return std::log(p) - std::log1p(-p); }
// A large x rounds to exactly 1 (x = 40 does), which is no longer an open probability, so a point
// far out can map to values that checks reject.
double logistic(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

// Maps positive values by ln and probabilities by logit, so that a point can move without bounds.
// The order of the entries is a contract with valuesAt, which reads enrichments at 3 to 5 and
// enter probabilities at 7 to 9 and so needs weak, strong and peak to be 1, 2 and 3.
NoiseDomainFit::Point NoiseDomainFit::pointOf(const Values& p) {
  const NoiseDomainRates& n = *p.noise;
  return {std::log(p.rates.backgroundScale),   std::log(p.rates.size),
          std::log(n.spread),                  std::log(n.enrichment[WeakDomain]),
          std::log(n.enrichment[StrongDomain]), std::log(n.enrichment[PeakDomain]),
          logit(n.jump),                       logit(n.enter[WeakDomain]),
          logit(n.enter[StrongDomain]),        logit(n.enter[PeakDomain]),
          logit(n.domainStay),                 logit(n.peakStay)};
}

// Takes p for what the point does not hold, such as the bin size and entry 0 of the enrichments
// and enter probabilities.
NoiseDomainFit::Values NoiseDomainFit::valuesAt(const Point& x, Values p) {
  NoiseDomainRates& n = *p.noise;
  p.rates.backgroundScale = std::exp(x[0]);
  p.rates.size = std::exp(x[1]);
  n.spread = std::exp(x[2]);
  for (int d = 1; d < DomainStates; ++d) n.enrichment[static_cast<size_t>(d)] = std::exp(x[static_cast<size_t>(2 + d)]);
  n.jump = logistic(x[6]);
  for (int d = 1; d < DomainStates; ++d) n.enter[static_cast<size_t>(d)] = logistic(x[static_cast<size_t>(6 + d)]);
  n.domainStay = logistic(x[10]);
  n.peakStay = logistic(x[11]);
  return p;
}

namespace {

// Treatment reads a bin per read a bin of level over every bin the model weighs.
double readsPerLevel(const NoiseDomainFit& fit) {
  double counts = 0, levels = 0;
  const std::vector<BinClass>& classes = fit.classes();
  const std::vector<double>& binsOfClass = fit.chains().binsOfClass;
  for (size_t c = 0; c < classes.size(); ++c) {
    if (classes[c].missing) continue;
    counts += binsOfClass[c] * classes[c].count;
    levels += binsOfClass[c] * levelOfClass(classes[c].levelClass);
  }
  // Falls back to 1 without reads or level, so that the starting scale is positive and its
  // logarithm finite.
  return levels > 0 && counts > 0 ? counts / levels : 1;
}

}  // namespace

bool isSwitchedOff(const DomainParameters& values, int d) { return values.noise->enter[static_cast<size_t>(d)] <= SwitchedOff; }

// Sets the enter probability to the very limit isSwitchedOff tests, and maximise does not estimate
// it again from the counts.
DomainParameters switchedOff(DomainParameters values, int d) {
  values.noise->enter[static_cast<size_t>(d)] = SwitchedOff;
  return values;
}

double stateValueCost(const NoiseDomainFit& fit, int d) {
  double bins = 0;
  // Half the number of the state's own values times ln of the bins, the penalty of the Bayesian
  // information criterion. A million bins cost about 13.8 for a weak or strong state and 20.7 for
  // a peak. The floor of 2 keeps the cost positive.
  for (size_t c = 0; c < fit.classes().size(); ++c)
    if (!fit.classes()[c].missing) bins += fit.chains().binsOfClass[c];
  // Its enrichment and entry, and a peak's stay of its own.
  return 0.5 * (d == PeakDomain ? 3 : 2) * std::log(std::max(bins, 2.0));
}

// Runs one expectation step over all chromosomes for its log-likelihood and drops the counts, so
// each call costs as much as the expectation half of an iteration.
double logLikelihoodOf(const NoiseDomainFit& fit, const DomainParameters& values, int threads) {
  const StateChainTable table = fit.chainTable(values);
  StateChainCounts counts(table.chain, fit.classCount());
  ExpectationWork work;
  work.threads = threads;
  return expectation(fit.chains(), table, NoiseDomainFit::UnitBins, work, counts);
}

std::optional<WeakestDomainState> weakestDomainState(const NoiseDomainFit& fit, const DomainParameters& values,
                                                     double logLikelihood, int threads) {
  int weakest = -1;
  double least = INFINITY;
  for (int d = 1; d < DomainStates; ++d) {
    if (isSwitchedOff(values, d)) continue;
    // The other values are not fitted again without the state, so logLikelihood must be that of
    // these same values. A gain of 10 at a cost of 13.8 scores -3.8: below zero the state does not
    // pay for its values.
    const double gain = logLikelihood - logLikelihoodOf(fit, switchedOff(values, d), threads);
    if (gain - stateValueCost(fit, d) < least) weakest = d, least = gain - stateValueCost(fit, d);
  }
  if (weakest < 0) return std::nullopt;
  return WeakestDomainState{weakest, least};
}

void requireBackgroundFound(const NoiseDomainFit& fit, const DomainParameters& fitted, const std::string& folder) {
  // When maximise scales the enter probabilities to the highest share, rounding can leave the
  // share a hair below it. The margin of 1e-9 still counts that as reaching it.
  if (foregroundShareAtRest(*fitted.noise) >= MostForegroundShare * (1 - 1e-9))
    throw Refusal::about(folder, "no background found: the fit would put more than half of the bins in domains, and domains "
                  "are the fewer; no parameter file written");
  const double expected = readsPerLevel(fit);
  // The average over all weighed bins is the yardstick: at 0.5 reads per read of level, a
  // background scale under 0.05 is refused.
  if (fitted.rates.backgroundScale < 0.1 * expected)
    throw Refusal::about(folder, "no background found: the fitted background scale " + formatNumber(fitted.rates.backgroundScale) +
                  " is below a tenth of the treatment's " + formatNumber(expected) +
                  " reads a read of level, so the domains hold the bins the background should; no parameter file written");
}

DomainParameters noiseDomainStart(const NoiseDomainFit& fit, DomainParameters p) {
  p.rates.backgroundScale = readsPerLevel(fit);
  p.rates.size = 5;
  NoiseDomainRates n;
  const double bin = p.binSize;
  n.spread = 0.2;
  // The lengths are in the unit of the bin size. Bins of 200 give a jump probability of 0.02, a
  // domain stay of 0.996 (250 bins on average) and a peak stay of 0.867 (7.5 bins); the clamps
  // take over for large bins.
  n.jump = std::clamp(bin / 10000, lowestJump(p.binSize), 0.9);
  n.enrichment = {1, 2, 4, 8};
  // Starts each enrichment at least 1% above the lowest one the spread allows. The loop also
  // raises the background's, so the next line must come after it to set that back to 1.
  for (double& e : n.enrichment) e = std::max(e, lowestEnrichment(n.spread) * 1.01);
  n.enrichment[Background] = 1;
  n.enter = {0, 1e-3, 1e-3, 1e-3};
  n.domainStay = std::clamp(1 - bin / 50000, 0.5, 1 - 1e-6);
  n.peakStay = std::clamp(1 - bin / 1500, 0.05, 0.99);
  p.noise = n;
  return p;
}

}  // namespace tessel
