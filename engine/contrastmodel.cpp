// The weights of the model of conditions with replicates.
#include "contrastmodel.hpp"

#include "domainparameters.hpp"
#include "numerics.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

int ContrastValues::states() const { return ContrastStates(static_cast<int>(conditions.size()), conditionStates).states(); }

LevelWindows ContrastValues::windows(double floor) const {
  DomainParameters windowed;
  windowed.binSize = binSize;
  windowed.smallWindow = smallWindow;
  windowed.largeWindow = largeWindow;
  windowed.block = block;
  windowed.medianWindow = medianWindow;
  windowed.levelFloor = floor;
  return windowed.windows();
}

std::vector<int> ContrastValues::replicatesOf(int condition) const {
  std::vector<int> of;
  for (size_t r = 0; r < replicates.size(); ++r)
    if (replicates[r].condition == condition) of.push_back(static_cast<int>(r));
  return of;
}

int ContrastStates::states() const { return conditions_ == 1 ? s_ : s_ * s_; }

StateMask ContrastStates::foreground(int condition) const {
  StateMask mask;
  for (int x = 0; x < states(); ++x)
    if (of(x, condition) != 0) mask.bits |= uint64_t{1} << x;
  return mask;
}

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
  // Power iteration from the uniform distribution: the chains of domains mix
  // slowly, so the steps are squared (the matrix raised to 2^k) until the rows
  // agree.
  const size_t k = static_cast<size_t>(states);
  std::vector<double> power = transitions, next(k * k);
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

double logOutlier(int32_t count) {
  const double y = static_cast<double>(count);
  return -std::log((y + 1) * (y + 2));
}

void replicateLogWeights(const ContrastValues& values, int replicate, int32_t count, double level,
                         std::span<double> out) {
  const ReplicateValues& r = values.replicates[static_cast<size_t>(replicate)];
  const double background = values.backgrounds[static_cast<size_t>(r.condition)] * level;
  const double kept = std::log1p(-values.outlierShare);
  const double outlier = std::log(values.outlierShare) + logOutlier(count);
  for (int k = 0; k < values.conditionStates; ++k) {
    const double mean = k == 0 ? background : background * r.strengths[static_cast<size_t>(k - 1)];
    out[static_cast<size_t>(k)] = logSum(kept + logNegativeBinomial(count, mean, r.size), outlier);
  }
}

ReplicateWeights::ReplicateWeights(const ContrastValues& values, int replicate, const std::vector<BinClass>& classes)
    : s_(values.conditionStates), logs_(classes.size() * static_cast<size_t>(values.conditionStates), 0.0) {
  for (size_t c = 0; c < classes.size(); ++c) {
    if (classes[c].missing) continue;
    replicateLogWeights(values, replicate, classes[c].count, levelOfClass(classes[c].levelClass),
                        std::span<double>(logs_.data() + c * static_cast<size_t>(s_), static_cast<size_t>(s_)));
  }
}

bool binLogWeights(const ContrastValues& values, const ContrastStates& states,
                   const std::vector<ReplicateWeights>& weights, std::span<const int32_t> classOf,
                   std::span<double> out) {
  const int s = states.conditionStates();
  double condition[MostConditions][MostConditionStates] = {};
  bool any = false;
  for (size_t r = 0; r < weights.size(); ++r) {
    if (classOf[r] < 0) continue;
    any = true;
    const double* w = weights[r].of(classOf[r]);
    double* sum = condition[values.replicates[r].condition];
    for (int k = 0; k < s; ++k) sum[k] += w[k];
  }
  if (!any) return false;
  for (int x = 0; x < states.states(); ++x) {
    double total = 0;
    for (int c = 0; c < states.conditions(); ++c) total += condition[c][states.of(x, c)];
    out[static_cast<size_t>(x)] = values.evidenceWeight * total;
  }
  return true;
}

double depthScale(int64_t keptReads) { return static_cast<double>(keptReads) / 1e6; }

std::vector<double> spikeInScales(const std::vector<int64_t>& keptReads, const std::vector<double>& spikeIns) {
  double depths = 0, spikes = 0;
  for (size_t r = 0; r < keptReads.size(); ++r) {
    depths += depthScale(keptReads[r]);
    spikes += spikeIns[r];
  }
  std::vector<double> scales;
  for (double spikeIn : spikeIns) scales.push_back(spikeIn * depths / spikes);
  return scales;
}

double log2FoldChange(double firstReads, double firstBase, double secondReads, double secondBase) {
  return std::log2(((secondReads + 1) / secondBase) / ((firstReads + 1) / firstBase));
}

}  // namespace tessel
