// The two-state path sampler: a log-space forward filter over the bin values,
// and one state path drawn backwards from the last bin.
#pragma once

#include "binarray.hpp"
#include "emission.hpp"
#include "numerics.hpp"
#include "path.hpp"
#include "threads.hpp"
#include "transition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessel {

// Stands for the logarithm of zero probability in the forward values.
inline constexpr double LogZero = -1000.0;

// ln(exp(x) + 1) for x <= 0. Below -40, exp(x) is under half a unit in the last
// place of 1, so the sum rounds to exactly 1 and its logarithm is exactly 0.
inline double logOnePlusExp(double x) { return x < -40 ? 0.0 : std::log(std::exp(x) + 1); }

// How the sampler spreads a chain over threads: stretches of at least
// leastBins bins each, each starting at a bin of certain state.
struct SamplerThreads {
  int threads = 1;
  int32_t leastBins = int32_t(1) << 16;
};

namespace forward {

// A bin's pair gives its state for certain, whatever came before: a weight of
// exactly 0 (the forward values of the bin are then fixed).
inline bool isCertain(const EmissionPair& w) { return w.w0 == 0 || w.w1 == 0; }
inline bool isCertainBackground(const EmissionPair& w) { return w.w0 != 0 && w.w1 == 0; }

// One step of the recursion from the log forward values f0, f1 of the bin
// before, for a bin whose weights are both not 0.
struct Step {
  double lnT00, lnT01, lnT10, lnT11;
  void operator()(const EmissionPair& w, double& f0, double& f1) const {
    const double d0 = ((lnT10 + f1) - f0) - lnT00;
    const double d1 = ((lnT11 + f1) - f0) - lnT01;
    const double next0 = d0 < 0 ? ((w.logW0 + f0) + lnT00) + logOnePlusExp(d0)
                                : ((w.logW0 + f1) + lnT10) + logOnePlusExp(-d0);
    const double next1 = d1 < 0 ? ((w.logW1 + f0) + lnT01) + logOnePlusExp(d1)
                                : ((w.logW1 + f1) + lnT11) + logOnePlusExp(-d1);
    f0 = next0;
    f1 = next1;
  }
};

// The forward values of the bin after a certain background bin, which depend
// only on that bin's value: remembered for the values seen, in a small table
// indexed by the value's low bits.
class AfterBackground {
 public:
  template <class Compute>
  void recall(int32_t value, double& f0, double& f1, Compute&& compute) {
    Entry& entry = entries_[static_cast<uint32_t>(value) % Size];
    if (!entry.known || entry.value != value) {
      entry.f0 = 0;
      entry.f1 = LogZero;
      compute(entry.f0, entry.f1);
      entry.value = value;
      entry.known = true;
    }
    f0 = entry.f0;
    f1 = entry.f1;
  }

 private:
  static constexpr uint32_t Size = 256;
  struct Entry {
    double f0, f1;
    int32_t value;
    bool known = false;
  };
  Entry entries_[Size];
};

// The forward log-odds of the bins from .. to - 1, from the log forward values
// f0, f1 of the bin before from.
template <EmissionModel Model>
void stretch(const int32_t* values, const Model& model, const Step& step, double* logOdds, int32_t from, int32_t to,
             double f0, double f1) {
  AfterBackground afterBackground;
  bool backgroundBefore = f0 == 0 && f1 == LogZero;
  // The model is asked once for each bin, in order.
  int32_t i = from;
  EmissionPair w;
  if (i < to) w = model.pairFor(values[i]);
  while (i < to) {
    if (w.w0 == 0) {
      f0 = LogZero;
      f1 = 0;
      backgroundBefore = false;
    } else if (w.w1 == 0) {
      // A run of certain background bins, each with the same log-odds.
      for (;;) {
        logOdds[i] = LogZero - 0.0;
        if (++i == to) return;
        w = model.pairFor(values[i]);
        if (!isCertainBackground(w)) break;
      }
      f0 = 0;
      f1 = LogZero;
      backgroundBefore = true;
      continue;  // with the pair of the bin after the run
    } else if (backgroundBefore) {
      afterBackground.recall(values[i], f0, f1, [&](double& g0, double& g1) { step(w, g0, g1); });
      backgroundBefore = false;
    } else {
      step(w, f0, f1);
    }
    logOdds[i] = f1 - f0;
    if (++i < to) w = model.pairFor(values[i]);
  }
}

}  // namespace forward

// The forward filter: for every bin, the log-odds F1 - F0 of its foreground
// and background log forward values, the only part of them the backward pass
// needs. Each state's log forward value is anchored on the stronger of its two
// incoming paths, so exp never sees a positive argument. A bin of certain state
// fixes its forward values whatever came before, so with more than one thread
// the chain is cut at such bins and the stretches are filtered side by side,
// each giving the same doubles as one pass. With one thread the model is asked
// for each bin once, in order; with more, out of order and for some bins more
// than once, which a model whose pairs depend on the value alone allows.
template <EmissionModel Model>
void forwardFilter(const BinValueArray& binValues, const Model& model, const TransitionTable& T, double* logOdds,
                   SamplerThreads work = {}) {
  const int32_t L = binValues.size();
  const int32_t* values = binValues.data();
  const forward::Step step{T.logT[0][0], T.logT[0][1], T.logT[1][0], T.logT[1][1]};
  logOdds[0] = LogZero - 0.0;
  const int64_t parts = work.threads > 1 ? std::min<int64_t>(int64_t{work.threads} * 4, L / std::max(work.leastBins, 1)) : 1;
  if (parts <= 1) {
    forward::stretch(values, model, step, logOdds, 1, L, 0, LogZero);
    return;
  }
  // Part p starts at the first certain bin at or after its even share; a part
  // without one is taken by the part before.
  std::vector<int32_t> starts(static_cast<size_t>(parts) + 1, L);
  forEachPart(work.threads, parts, [&](int64_t p) {
    const int32_t from = static_cast<int32_t>(1 + (L - 1) * p / parts);
    const int32_t to = static_cast<int32_t>(1 + (L - 1) * (p + 1) / parts);
    if (p == 0) {
      starts[0] = 1;
      return;
    }
    for (int32_t i = from; i < to; ++i)
      if (forward::isCertain(model.pairFor(values[i]))) {
        starts[static_cast<size_t>(p)] = i;
        return;
      }
  });
  for (int64_t p = parts - 1; p > 0; --p)
    starts[static_cast<size_t>(p)] = std::min(starts[static_cast<size_t>(p)], starts[static_cast<size_t>(p) + 1]);
  forEachPart(work.threads, parts, [&](int64_t p) {
    const int32_t from = starts[static_cast<size_t>(p)], to = starts[static_cast<size_t>(p) + 1];
    // The bin before a later part's start does not matter: that start is certain.
    if (from < to) forward::stretch(values, model, step, logOdds, from, to, 0, LogZero);
  });
}

// The probability that a bin is background given the log-odds of its forward
// values and the ratio r of the transitions into the next bin's state:
// 1 / (exp(logOdds) r + 1), with the cases whose result is exact in double
// precision taken without an exponential. A ratio that overflows to infinity
// or underflows to 0 (an enter probability near the smallest double) would
// make that 0 x infinity; such a ratio is applied as its logarithm instead.
struct BackgroundOdds {
  double ratio;
  double logRatio;
  bool inLogSpace;
  double certainBelow;  // exp(logOdds) r + 1 rounds to 1 below this

  BackgroundOdds(double r, double logR)
      : ratio(r), logRatio(logR), inLogSpace(!(r > 0 && r < std::numeric_limits<double>::infinity())),
        certainBelow(-40 - (inLogSpace ? logR : std::log(r))) {}

  double probability(double logOdds) const {
    if (logOdds < certainBelow) return 1.0;
    if (inLogSpace) {
      const double scaled = logOdds + logRatio;
      return scaled >= 710 ? 0.0 : 1 / (std::exp(scaled) + 1);
    }
    if (logOdds >= 710) return 0.0;  // exp overflows to infinity
    return 1 / (std::exp(logOdds) * ratio + 1);
  }
};

// The odds of the backward pass: of the last bin, which no bin follows, and of
// a bin given each state of the bin after it.
struct BackwardOdds {
  BackgroundOdds last{1.0, 0.0};
  BackgroundOdds given[2];

  explicit BackwardOdds(const TransitionTable& T)
      : given{BackgroundOdds(T.t[1][0] / T.t[0][0], T.logT[1][0] - T.logT[0][0]),
              BackgroundOdds(T.t[1][1] / T.t[0][1], T.logT[1][1] - T.logT[0][1])} {}
};

// The three words of the generator as the backward draws advance them.
struct Generator {
  int32_t s1, s2, s3;
  void advance() { advanceGenerator(&s1, &s2, &s3); }
  double uniform() const { return uniformOf(s1, s2, s3); }
};

// The backward draw of one bin from its background probability p0: the
// generator advances, then the bin is background when p0 is at least the
// uniform number. Every draw lies in [0, 1], so a certain background (p0 of 1)
// needs no comparison, and a p0 that is not a number gives foreground.
inline int32_t drawState(double p0, Generator& g) {
  g.advance();
  return p0 == 1.0 || p0 >= g.uniform() ? 0 : 1;
}

// The backward pass: one draw per bin from the last down to bin 0, each from
// the bin's background probability given the state drawn for the next bin.
// The probabilities hold the forward log-odds on entry and the foreground
// probabilities on return; the generator is left after the last draw. With
// more than one thread the bins are drawn in blocks side by side, each from its
// own point of the generator's sequence, with the same draws and results.
void sampleBackward(const TransitionTable& T, PathArrays& path, int32_t* s1, int32_t* s2, int32_t* s3,
                    SamplerThreads work = {});

// Fills the path of every bin: seeds the generator from the standard one, runs
// the forward filter into the probabilities, then draws the states backwards.
template <EmissionModel Model>
void pathFinder(const BinValueArray& binValues, const Model& model, const Transition& transition, PathArrays& path,
                SamplerThreads work = {}) {
  int32_t s1, s2, s3;
  seedGenerator(&s1, &s2, &s3);
  forwardFilter(binValues, model, transition.table, path.probabilities.data(), work);
  sampleBackward(transition.table, path, &s1, &s2, &s3, work);
}

}  // namespace tessel
