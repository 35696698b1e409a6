// The fit of the model of conditions with replicates.
#include "contrastfit.hpp"

#include "chaincounts.hpp"
#include "threads.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessel {

namespace {

constexpr double StartEnter = 1.0 / 500;
constexpr double StartStay = 0.995;
constexpr double StartSize = 5;
// A strength is at least this far above the one below it, the weakest this
// far above the background: a state nearer the background would take the
// background's own deviations (a noise that neighbours share) for domains.
constexpr double StrengthStep = 1.05;
constexpr double LeastStrength = 1.5;
// The transitions' least value: a state never becomes unreachable.
constexpr double LeastTransition = 1e-10;
constexpr double LeastSize = 0.2, MostSize = 1000;

// A count that no state explains: far above the strongest state's mean.
bool artefactCount(double count, double strongestMean) { return count > 10 * strongestMean + 20; }

double quantileOf(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// One condition's chain: enter a domain (any strength alike), stay in it or
// leave to the background.
std::vector<double> conditionChain(int s) {
  std::vector<double> t(static_cast<size_t>(s * s), 0.0);
  const auto at = [&](int from, int to) -> double& { return t[static_cast<size_t>(from * s + to)]; };
  at(0, 0) = 1 - StartEnter;
  for (int k = 1; k < s; ++k) {
    at(0, k) = StartEnter / (s - 1);
    at(k, k) = StartStay;
    at(k, 0) = 1 - StartStay;
  }
  return t;
}

}  // namespace

ContrastValues contrastStart(const std::vector<ContrastBins>& data, ContrastValues values) {
  const int s = values.conditionStates;
  for (size_t r = 0; r < values.replicates.size(); ++r) {
    std::vector<double> ratios;
    for (const ContrastBins& bins : data)
      for (int32_t b = 0; b < bins.bins; ++b)
        if (!bins.missingIn(r, b) && bins.level[r][static_cast<size_t>(b)] > 0)
          ratios.push_back(bins.counts[r][static_cast<size_t>(b)] / bins.level[r][static_cast<size_t>(b)]);
    if (ratios.empty()) throw std::invalid_argument("the replicate " + values.replicates[r].name + " has no bin with data");
    const double low = quantileOf(ratios, 0.9), high = quantileOf(ratios, 0.95);
    double below = 0, above = 0;
    int64_t belowBins = 0, aboveBins = 0;
    for (const double v : ratios) {
      if (v <= low) below += v, ++belowBins;
      if (v > high) above += v, ++aboveBins;
    }
    ReplicateValues& replicate = values.replicates[r];
    replicate.background = std::max(below / static_cast<double>(std::max<int64_t>(belowBins, 1)), 1e-3);
    const double strongest =
        std::max(aboveBins ? above / static_cast<double>(aboveBins) / replicate.background : 0.0, 2.0);
    replicate.strengths.assign(static_cast<size_t>(s - 1), 0.0);
    for (int k = 1; k < s; ++k)
      replicate.strengths[static_cast<size_t>(k - 1)] = std::pow(strongest, static_cast<double>(k) / (s - 1));
    replicate.size = StartSize;
  }
  const std::vector<double> one = conditionChain(s);
  if (values.conditions.size() == 1) {
    values.transitions = one;
  } else {
    const int k = s * s;
    values.transitions.assign(static_cast<size_t>(k * k), 0.0);
    for (int x = 0; x < k; ++x)
      for (int y = 0; y < k; ++y)
        values.transitions[static_cast<size_t>(x * k + y)] =
            one[static_cast<size_t>((x / s) * s + y / s)] * one[static_cast<size_t>((x % s) * s + y % s)];
  }
  return values;
}

double contrastExpectation(const std::vector<ContrastBins>& data, const ContrastValues& values, int threads,
                           std::vector<std::vector<double>>* posteriors, std::vector<double>* transitionCounts) {
  const StateChain chain = chainOf(values);
  const int k = chain.states();
  std::vector<double> logLikelihoods(data.size());
  std::vector<std::vector<double>> pairs(data.size());
  if (posteriors) posteriors->assign(data.size(), {});
  forEachPart(threads, static_cast<int64_t>(data.size()), [&](int64_t part) {
    const ContrastBins& bins = data[static_cast<size_t>(part)];
    if (bins.bins == 0) return;
    ClassEmissions table(k);
    std::vector<int32_t> classOf(static_cast<size_t>(bins.bins));
    addBinClasses(values, bins, table, classOf);
    StateChainCounts counts(chain, table.classCount());
    ChainCountsWork work;
    addChainPart(WideChainPart{classOf.data(), 0, bins.bins, -1}, chain, table, work, counts);
    logLikelihoods[static_cast<size_t>(part)] = withBinScales(counts.scaledLogLikelihood, classOf, table);
    pairs[static_cast<size_t>(part)] = std::move(counts.transitions[0]);
    if (posteriors) {
      std::vector<double>& of = (*posteriors)[static_cast<size_t>(part)];
      of.resize(static_cast<size_t>(bins.bins) * static_cast<size_t>(k));
      for (int32_t b = 0; b < bins.bins; ++b)
        for (int x = 0; x < k; ++x)
          of[static_cast<size_t>(b) * static_cast<size_t>(k) + static_cast<size_t>(x)] =
              counts.occupancyOf(classOf[static_cast<size_t>(b)], x);
    }
  });
  double logLikelihood = 0;
  if (transitionCounts) transitionCounts->assign(static_cast<size_t>(k * k), 0.0);
  for (size_t c = 0; c < data.size(); ++c) {
    logLikelihood += logLikelihoods[c];
    if (transitionCounts && !pairs[c].empty())
      for (size_t j = 0; j < pairs[c].size(); ++j) (*transitionCounts)[j] += pairs[c][j];
  }
  return logLikelihood;
}

namespace {

struct Weighed {
  int32_t count;
  double mean;
  double weight;
};

// The size of the negative binomial that maximises sum w ln NB(y; m, size),
// from `from`: Newton's steps on ln size, halved where they overshoot.
double maximisedSize(const std::vector<Weighed>& weighed, int32_t largest, double from) {
  if (weighed.empty()) return from;
  // How much weight each count holds, for the sums over the counts.
  std::vector<double> ofCount(static_cast<size_t>(largest) + 1, 0.0);
  for (const Weighed& w : weighed) ofCount[static_cast<size_t>(w.count)] += w.weight;
  const auto derivatives = [&](double size, double& first, double& second) {
    // psi(y + size) - psi(size) = sum 1 / (size + i) over i < y, and its derivative.
    double run = 0, runSquares = 0;
    first = 0, second = 0;
    for (size_t y = 0; y < ofCount.size(); ++y) {
      first += ofCount[y] * run;
      second -= ofCount[y] * runSquares;
      const double term = 1 / (size + static_cast<double>(y));
      run += term;
      runSquares += term * term;
    }
    for (const Weighed& w : weighed) {
      const double sum = size + w.mean, y = w.count;
      first += w.weight * (std::log(size / sum) + 1 - (y + size) / sum);
      second += w.weight * (1 / size - 2 / sum + (y + size) / (sum * sum));
    }
  };
  double logSize = std::log(std::clamp(from, LeastSize, MostSize));
  for (int step = 0; step < 20; ++step) {
    const double size = std::exp(logSize);
    double first, second;
    derivatives(size, first, second);
    // In ln size: g = size dQ/dsize, h = size^2 d2Q/dsize2 + g.
    const double g = size * first, h = size * size * second + g;
    double change = h < 0 ? -g / h : (g > 0 ? 0.5 : -0.5);
    change = std::clamp(change, -1.0, 1.0);
    const double next = std::clamp(logSize + change, std::log(LeastSize), std::log(MostSize));
    if (std::fabs(next - logSize) < 1e-8) break;
    logSize = next;
  }
  return std::exp(logSize);
}

// The values the posteriors and pair counts maximise, or nearly: the means
// and moments of each replicate's counts under its condition's states.
// Each replicate's values depend on its own counts alone: the replicates are
// fitted on threads, one each, every sum in the order of one thread's. The
// bins' kept shares, the costly part, are taken first on threads a
// chromosome of a replicate each, once for the means and the sizes (the same
// values weigh both).
ContrastValues maximised(const std::vector<ContrastBins>& data, const ContrastValues& values,
                         const std::vector<std::vector<double>>& posteriors, const std::vector<double>& pairs,
                         bool sizes, int threads) {
  ContrastValues next = values;
  const ContrastStates states(static_cast<int>(values.conditions.size()), values.conditionStates);
  const int s = values.conditionStates, k = states.states();
  const size_t replicates = values.replicates.size(), chromosomes = data.size();
  std::vector<ReplicateWeigher> weighers;
  weighers.reserve(replicates);
  for (size_t r = 0; r < replicates; ++r) {
    int32_t largestCount = 0;
    for (const ContrastBins& bins : data)
      for (const int32_t y : bins.counts[r]) largestCount = std::max(largestCount, y);
    weighers.emplace_back(values, static_cast<int>(r), largestCount);
  }
  // s shares a bin with data, in bin order, for each replicate's chromosome.
  std::vector<std::vector<double>> keptOf(replicates * chromosomes);
  forEachPart(threads, static_cast<int64_t>(keptOf.size()), [&](int64_t part) {
    const size_t r = static_cast<size_t>(part) / std::max<size_t>(chromosomes, 1);
    const ContrastBins& bins = data[static_cast<size_t>(part) % chromosomes];
    std::vector<double>& shares = keptOf[static_cast<size_t>(part)];
    shares.resize(static_cast<size_t>(s) * static_cast<size_t>(bins.bins));
    double* at = shares.data();
    for (int32_t b = 0; b < bins.bins; ++b) {
      if (bins.missingIn(r, b)) continue;
      weighers[r].keptShares(bins.counts[r][static_cast<size_t>(b)], bins.level[r][static_cast<size_t>(b)], at);
      at += s;
    }
  });
  // Every bin of replicate r with data and no artefact at the strongest mean
  // given, in bin order: its chain states' posteriors, its kept shares, its
  // count and its level.
  const auto forEachWeighedBin = [&](size_t r, double strongest, const auto& visit) {
    for (size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
      const ContrastBins& bins = data[chromosome];
      const double* post = posteriors[chromosome].data();
      const double* kept = keptOf[r * chromosomes + chromosome].data();
      for (int32_t b = 0; b < bins.bins; ++b) {
        if (bins.missingIn(r, b)) continue;
        const double* shares = kept;
        kept += s;
        const int32_t y = bins.counts[r][static_cast<size_t>(b)];
        const double l = bins.level[r][static_cast<size_t>(b)];
        if (artefactCount(y, strongest * l)) continue;
        visit(post + static_cast<size_t>(b) * static_cast<size_t>(k), shares, y, l);
      }
    }
  };
  forEachPart(threads, static_cast<int64_t>(replicates), [&](int64_t part) {
    const size_t r = static_cast<size_t>(part);
    const ReplicateValues& now = values.replicates[r];
    const int c = now.condition;
    std::vector<double> reads(static_cast<size_t>(s)), level(static_cast<size_t>(s));
    forEachWeighedBin(r, now.background * now.strengths.back(),
                      [&](const double* post, const double* shares, int32_t count, double l) {
                        const double y = count;
                        for (int x = 0; x < k; ++x) {
                          const size_t j = static_cast<size_t>(states.of(x, c));
                          const double p = post[static_cast<size_t>(x)] * shares[j];
                          reads[j] += p * y;
                          level[j] += p * l;
                        }
                      });
    ReplicateValues& fitted = next.replicates[r];
    if (level[0] > 0 && reads[0] > 0) fitted.background = reads[0] / level[0];
    double below = LeastStrength / StrengthStep;
    for (int j = 1; j < s; ++j) {
      double strength = now.strengths[static_cast<size_t>(j - 1)];
      if (level[static_cast<size_t>(j)] > 0)
        strength = reads[static_cast<size_t>(j)] / level[static_cast<size_t>(j)] / fitted.background;
      strength = std::max(strength, below * StrengthStep);
      fitted.strengths[static_cast<size_t>(j - 1)] = strength;
      below = strength;
    }
    if (!sizes) return;
    // The size that maximises the expected log-likelihood at these means,
    // by Newton's method on its logarithm.
    const double fittedStrongest = fitted.background * fitted.strengths.back();
    // Held at its size: a thread each holds one.
    size_t allBins = 0;
    for (const ContrastBins& of : data) allBins += static_cast<size_t>(of.bins);
    std::vector<Weighed> weighed;
    weighed.reserve(static_cast<size_t>(s) * allBins);
    int32_t largest = 0;
    forEachWeighedBin(r, fittedStrongest, [&](const double* post, const double* shares, int32_t y, double l) {
      double ofState[MostConditionStates] = {};
      for (int x = 0; x < k; ++x) ofState[states.of(x, c)] += post[static_cast<size_t>(x)] * shares[states.of(x, c)];
      for (int j = 0; j < s; ++j)
        if (ofState[j] > 0)
          weighed.push_back(
              {y, fitted.background * l * (j == 0 ? 1.0 : fitted.strengths[static_cast<size_t>(j - 1)]), ofState[j]});
      largest = std::max(largest, y);
    });
    fitted.size = maximisedSize(weighed, largest, now.size);
  });
  for (int x = 0; x < k; ++x) {
    double row = 0;
    for (int y = 0; y < k; ++y) row += std::max(pairs[static_cast<size_t>(x * k + y)], 0.0);
    if (!(row > 0)) continue;
    double kept = 0;
    for (int y = 0; y < k; ++y) {
      double& t = next.transitions[static_cast<size_t>(x * k + y)];
      t = std::max(std::max(pairs[static_cast<size_t>(x * k + y)], 0.0) / row, LeastTransition);
      kept += t;
    }
    for (int y = 0; y < k; ++y) next.transitions[static_cast<size_t>(x * k + y)] /= kept;
  }
  return next;
}

}  // namespace

ContrastFit fitContrast(const std::vector<ContrastBins>& data, ContrastValues start, const FitOptions& options,
                        const std::function<void(const ContrastFitStep&)>& onStep) {
  const auto expect = [&](const ContrastValues& values, int iteration, std::vector<std::vector<double>>& posteriors,
                          std::vector<double>& pairs) {
    const double logLikelihood = contrastExpectation(data, values, options.threads, &posteriors, &pairs);
    if (!std::isfinite(logLikelihood))
      throw std::domain_error("the log-likelihood of iteration " + std::to_string(iteration) + " is not finite");
    if (onStep) onStep({iteration, logLikelihood});
    return logLikelihood;
  };
  ContrastFit fit{std::move(start), 0, 1};
  std::vector<std::vector<double>> posteriors, nextPosteriors;
  std::vector<double> pairs, nextPairs;
  fit.logLikelihood = expect(fit.values, 1, posteriors, pairs);
  // The sizes' step is the one that can lower the likelihood (the weights'
  // outlier share is not in the means it is taken at): where it does, the
  // fit goes on without it.
  bool sizes = true;
  for (int iteration = 2; iteration <= options.maxIterations; ++iteration) {
    ContrastValues next = maximised(data, fit.values, posteriors, pairs, sizes, options.threads);
    const double logLikelihood = expect(next, iteration, nextPosteriors, nextPairs);
    if (!(logLikelihood > fit.logLikelihood)) {
      if (!sizes) break;
      sizes = false;
      continue;
    }
    const double rise = logLikelihood - fit.logLikelihood;
    fit = {std::move(next), logLikelihood, iteration};
    posteriors.swap(nextPosteriors);
    pairs.swap(nextPairs);
    if (rise < options.tolerance * std::fabs(logLikelihood)) break;
  }
  return fit;
}

}  // namespace tessel

namespace tessel {

double neighbourCorrelation(const std::vector<ContrastBins>& data, const ContrastValues& values, int threads) {
  std::vector<std::vector<double>> posteriors;
  contrastExpectation(data, values, threads, &posteriors, nullptr);
  const ContrastStates states(static_cast<int>(values.conditions.size()), values.conditionStates);
  const int k = states.states();
  double sum = 0;
  for (size_t r = 0; r < values.replicates.size(); ++r) {
    const ReplicateValues& replicate = values.replicates[r];
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t chromosome = 0; chromosome < data.size(); ++chromosome) {
      const ContrastBins& bins = data[chromosome];
      const std::vector<double>& post = posteriors[chromosome];
      double before = 0;
      bool have = false;
      for (int32_t b = 0; b < bins.bins; ++b) {
        if (bins.missingIn(r, b)) {
          have = false;
          continue;
        }
        const double y = bins.counts[r][static_cast<size_t>(b)], l = bins.level[r][static_cast<size_t>(b)];
        double m = 0;
        for (int x = 0; x < k; ++x) {
          const int j = states.of(x, replicate.condition);
          m += post[static_cast<size_t>(b) * static_cast<size_t>(k) + static_cast<size_t>(x)] * replicate.background * l *
               (j == 0 ? 1.0 : replicate.strengths[static_cast<size_t>(j - 1)]);
        }
        const double residual = (y - m) / std::sqrt(m + m * m / replicate.size);
        if (artefactCount(y, replicate.background * l * replicate.strengths.back())) {
          have = false;
          continue;
        }
        if (have) n += 1, sx += before, sy += residual, sxx += before * before, syy += residual * residual,
                  sxy += before * residual;
        before = residual;
        have = true;
      }
    }
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    if (n > 1 && vx > 0 && vy > 0) sum += (sxy - sx * sy / n) / std::sqrt(vx * vy);
  }
  return sum / static_cast<double>(values.replicates.size());
}

}  // namespace tessel

namespace tessel {

double evidenceWeightOf(double neighbourCorrelation) {
  const double rho = std::clamp(neighbourCorrelation, 0.0, 0.95);
  return std::max(0.05, 0.4 * (1 - rho) / (1 + rho));
}

double weighEvidence(const std::vector<ContrastBins>& data, ContrastValues& start, int threads) {
  start.evidenceWeight = 0.5;
  const double correlation = neighbourCorrelation(data, start, threads);
  start.evidenceWeight = evidenceWeightOf(correlation);
  return correlation;
}

}  // namespace tessel
