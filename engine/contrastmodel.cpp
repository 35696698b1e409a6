// The weights of the model of conditions with replicates.
#include "contrastmodel.hpp"

#include "numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

// Turns the model's values and a chromosome's counts into what the chain runs on, and summarises
// reads over ranges of bins. For the chain, each replicate's count is weighed in log space, the
// logs are summed within each condition, and each chain state adds the sums of the condition
// states it stands for before the result enters the class table. The start distribution comes from
// the transitions alone. The read summaries at the end work from counts and levels and use no
// chain states.
int ContrastValues::states() const {
  return ContrastStates(static_cast<int>(conditions.size()), conditionStates).states();
}

// Bit x stands for chain state x. With two conditions of two states, condition 0 is in its
// foreground in states 2 and 3 (mask 0b1100) and condition 1 in states 1 and 3 (0b1010).
StateMask ContrastStates::foreground(int condition) const {
  StateMask mask;
  for (int x = 0; x < states(); ++x)
    if (of(x, condition) != 0) mask.bits |= uint64_t{1} << x;
  return mask;
}

// With S = 3 the gained states are 1 and 2, and the lost ones 3 and 6.
StateMask ContrastStates::gained() const {
  StateMask mask;
  if (conditions_ < 2) return mask;
  for (int x = 0; x < states(); ++x)
    if (of(x, 0) == 0 && of(x, 1) != 0) mask.bits |= uint64_t{1} << x;
  return mask;
}

StateMask ContrastStates::lost() const {
  StateMask mask;
  if (conditions_ < 2) return mask;
  for (int x = 0; x < states(); ++x)
    if (of(x, 0) != 0 && of(x, 1) == 0) mask.bits |= uint64_t{1} << x;
  return mask;
}

std::vector<double> stationaryDistribution(const std::vector<double>& transitions, int states) {
  // The matrix squared until its rows agree: chains of domains mix slowly,
  // and 2^k steps take k products.
  const size_t k = static_cast<size_t>(states);
  std::vector<double> power = transitions, next(k * k);
  // Each round doubles the steps the matrix stands for. With an enter probability of 0.01 and a
  // leave probability of 0.03 the rows differ by 0.96^n, so ten rounds (n = 1024) bring them
  // together. The limit ends the loop for chains whose rows never agree, such as a strictly
  // alternating one.
  for (int round = 0; round < 64; ++round) {
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j) {
        double sum = 0;
        for (size_t m = 0; m < k; ++m) sum += power[i * k + m] * power[m * k + j];
        next[i * k + j] = sum;
      }
    power.swap(next);
    double spread = 0;
    for (size_t j = 0; j < k; ++j)
      for (size_t i = 1; i < k; ++i) spread = std::max(spread, std::fabs(power[i * k + j] - power[j]));
    if (spread < 1e-13) break;
  }
  std::vector<double> start(k, 0.0);
  // Averaging the rows evens out what difference is left between them; dividing by the total then
  // removes the rounding drift gathered by the squarings.
  for (size_t i = 0; i < k; ++i)
    for (size_t j = 0; j < k; ++j) start[j] += power[i * k + j] / static_cast<double>(k);
  double total = 0;
  for (double p : start) total += p;
  for (double& p : start) p = std::clamp(p / total, 0.0, 1.0);
  return start;
}

StateChain chainOf(const ContrastValues& values) {
  const int k = values.states();
  return StateChain::dense(stationaryDistribution(values.transitions, k), values.transitions);
}

// Keeps a reference into the values, which must outlive the weigher. The table ends at
// largestCount, so no larger count may be weighed.
ReplicateWeigher::ReplicateWeigher(const ContrastValues& values, int replicate, int32_t largestCount)
    : values_(values.replicates[static_cast<size_t>(replicate)]),
      s_(values.conditionStates),
      kept_(std::log1p(-values.outlierShare)),
      outlier_(std::log(values.outlierShare)),
      countPart_(static_cast<size_t>(std::max(largestCount, 0)) + 1) {
  const double size = values_.size, logGammaSize = gammaln(size);
  for (size_t y = 0; y < countPart_.size(); ++y) {
    const double n = static_cast<double>(y);
    // This part depends on neither level nor state, so one entry serves every bin with that count;
    // for y = 0 it is 0.
    countPart_[y] = gammaln(n + size) - logGammaSize - gammaln(n + 1);
  }
}

namespace {

// Each state's ln NB into out; returns the largest.
double logNegativeBinomials(const ReplicateValues& values, int states, double part, int32_t count, double level,
                            double* out) {
  const double size = values.size, n = static_cast<double>(count);
  double best = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < states; ++k) {
    // State 0 has no entry in strengths, hence the shift by one.
    const double mean = values.background * level * (k == 0 ? 1.0 : values.strengths[static_cast<size_t>(k - 1)]);
    const double logOf = std::log(size + mean);
    // Size 5, mean 2 and count 0 give 5 ln(5/7), about -1.68.
    double value = part + (std::log(size) - logOf) * size;
    // Skipped for a count of 0, where a mean of 0 would otherwise multiply minus infinity by 0 and
    // give NaN.
    if (count > 0) value += (std::log(mean) - logOf) * n;
    out[k] = value;
    best = std::max(best, value);
  }
  return best;
}

}  // namespace

void ReplicateWeigher::weigh(int32_t count, double level, double* out) const {
  const double best = logNegativeBinomials(values_, s_, countPart_[static_cast<size_t>(count)], count, level, out);
  // The share of counts that follow no state of the chain weighs as the
  // state that fits them best: alike in every state.
  const double artefact = outlier_ + best;
  // The best state keeps its own value, since the two shares add to 1. With a share of 0.05 any
  // other state falls at most ln 20, about 3, below it.
  for (int k = 0; k < s_; ++k) out[k] = logSum(kept_ + out[k], artefact);
}

void ReplicateWeigher::keptShares(int32_t count, double level, double* out) const {
  const double best = logNegativeBinomials(values_, s_, countPart_[static_cast<size_t>(count)], count, level, out);
  const double artefact = outlier_ + best;
  // Formed as a difference of logarithms, so tiny probabilities do not underflow first. With a
  // share of 0.05 the best state gives 0.95, and a state that fits far worse gives nearly 0.
  for (int k = 0; k < s_; ++k) out[k] = std::exp(kept_ + out[k] - logSum(kept_ + out[k], artefact));
}

void addBinClasses(const ContrastValues& values, const ContrastBins& bins, ClassEmissions& table,
                   std::span<int32_t> classOf) {
  const ContrastStates states(static_cast<int>(values.conditions.size()), values.conditionStates);
  const size_t replicates = values.replicates.size();
  std::vector<ReplicateWeigher> weighers;
  weighers.reserve(replicates);
  for (size_t r = 0; r < replicates; ++r) {
    int32_t largest = 0;
    for (const int32_t y : bins.counts[r]) largest = std::max(largest, y);
    weighers.emplace_back(values, static_cast<int>(r), largest);
  }
  const int s = values.conditionStates, k = states.states();
  double condition[MostConditions][MostConditionStates];
  double one[MostConditionStates];
  std::vector<double> logs(static_cast<size_t>(k));
  int32_t unweighed = -1;
  // Room for the classes already there plus at most one for each bin.
  table.reserve(table.classCount() + bins.bins);
  for (int32_t b = 0; b < bins.bins; ++b) {
    // Cleared for each bin. A condition whose replicates are all missing here keeps zeros and so
    // favours none of its states.
    for (auto& row : condition) std::fill(row, row + MostConditionStates, 0.0);
    bool any = false;
    for (size_t r = 0; r < replicates; ++r) {
      if (bins.missingIn(r, b)) continue;
      any = true;
      weighers[r].weigh(bins.counts[r][static_cast<size_t>(b)], bins.level[r][static_cast<size_t>(b)], one);
      double* sum = condition[values.replicates[r].condition];
      for (int j = 0; j < s; ++j) sum[j] += one[j];
    }
    if (!any) {
      // Added at the first bin without data and shared by the later ones of this call.
      if (unweighed < 0) unweighed = table.addUnweighed();
      classOf[static_cast<size_t>(b)] = unweighed;
      continue;
    }
    for (int x = 0; x < k; ++x) {
      double total = 0;
      // With S = 2, state 2 adds the first condition's state 1 and the second's state 0.
      for (int c = 0; c < states.conditions(); ++c) total += condition[c][states.of(x, c)];
      logs[static_cast<size_t>(x)] = values.evidenceWeight * total;
    }
    classOf[static_cast<size_t>(b)] = table.addLogProbabilities(logs);
  }
}

double depthScale(int64_t keptReads) { return static_cast<double>(keptReads) / 1e6; }

std::vector<double> spikeInScales(const std::vector<int64_t>& keptReads, const std::vector<double>& spikeIns) {
  double depths = 0, spikes = 0;
  for (size_t r = 0; r < keptReads.size(); ++r) {
    depths += depthScale(keptReads[r]);
    spikes += spikeIns[r];
  }
  std::vector<double> scales;
  scales.reserve(spikeIns.size());
  // Depths of 10 and 30 with 200 spike-in reads each give scales of 20 and 20: the sum of the
  // depths is kept and only its division changes.
  for (const double spikeIn : spikeIns) scales.push_back(spikeIn * depths / spikes);
  return scales;
}

double meanReadsOver(const ContrastValues& values, const ContrastBins& bins, int condition, int32_t first, int32_t last,
                     ReadsPer per) {
  double sum = 0;
  int replicates = 0;
  for (size_t r = 0; r < values.replicates.size(); ++r) {
    const ReplicateValues& replicate = values.replicates[r];
    if (condition >= 0 && replicate.condition != condition) continue;
    double reads = 0, level = 0;
    for (int32_t b = first; b <= last; ++b) {
      // Leaves out the bin's level along with its reads, so both sums cover the same bins.
      if (bins.missingIn(r, b)) continue;
      reads += bins.counts[r][static_cast<size_t>(b)];
      level += bins.level[r][static_cast<size_t>(b)];
    }
    if (level > 0) {
      // Nine reads over two bins at level 1 with a background of 2.5 give 9.5 / 5 = 1.9. Each
      // replicate's ratio counts equally in the mean, whatever its depth.
      sum += (reads + 0.5) / ((per == ReadsPer::Scale ? replicate.scale : replicate.background) * level);
      ++replicates;
    }
  }
  return replicates > 0 ? sum / replicates : 0.0;
}

double log2FoldChange(double first, double second) {
  // A mean of 0, as returned when no replicate has data, reads as no change; the negated tests
  // send NaN the same way. Means of 2 and 8 give 2.
  if (!(first > 0) || !(second > 0)) return 0;
  return std::log2(second / first);
}

}  // namespace tessel
