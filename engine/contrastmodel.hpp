// The model of conditions with replicates: two conditions for a contrast, or
// one condition's replicates called together. In every bin each condition is
// in one of its states: 0, its background, or one of its foreground
// strengths 1 .. S-1, which last along a domain (a domain's enrichment is
// the domain's, not the bin's). The chain runs over the conditions' states at
// once, state x = a S + b (the first condition's state a, the second's b),
// with one dense matrix of transitions: domains that both conditions hold
// begin and end together, which two independent chains would weigh as two
// rare events at one place.
//
// Each replicate's count is weighed on its own, never pooled: negative
// binomial around the replicate's base (its scale times the level of its
// control, or of its own wide median without one) times its condition's
// background and, in a foreground state, the replicate's own strength of
// that state (IP efficiencies differ), with the replicate's own size. A
// small share of each replicate's counts belongs to no state (an artefact
// of that library), weighed 1/((y+1)(y+2)) whatever the state: a count far
// above every state's mean then weighs alike in every state and the other
// replicates decide. A bin weighs the product over the replicates, and that
// product is weighed at the model's evidence weight (a power at most 1),
// since the bins of a domain share the domain's own deviation in every
// library and are not the independent draws the product takes them for.
//
// The scale of a replicate is its depth (reads kept, in millions) or, with
// spike-ins, its spike-in reads brought to the same units: the backgrounds
// of the conditions are fitted each on its own, so a state is always
// relative to its own condition's background, and a global gain or loss
// shows in the backgrounds' ratio and in the fold changes, not in the states.
#pragma once

#include "backgroundlevel.hpp"
#include "domainmodel.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

inline constexpr int MostConditions = 2;
// States of a condition, its background included, so that two conditions
// stay within the chain's 64 states.
inline constexpr int MostConditionStates = 8;

struct ReplicateValues {
  std::string name;
  int condition = 0;               // its index in the conditions
  double size = 20;                // of its negative binomial
  std::vector<double> strengths;   // each foreground state's mean over the background, at least 1
};

struct ContrastValues {
  int32_t binSize = 1000;
  // The level's windows in positions and its floor, as the domain model
  // takes them (engine/domainparameters): the larger of a small and a large
  // window's mean of the control.
  int64_t smallWindow = 5000;
  int64_t largeWindow = 50000;
  int64_t block = 10000;
  int64_t medianWindow = 1000000;
  double floorShare = 0.1;     // the level's floor, of the control's mean reads a bin
  int conditionStates = 5;     // S: the background and S - 1 foreground strengths
  double outlierShare = 1e-3;  // of each replicate's counts, weighed alike in every state
  double evidenceWeight = 1;   // the power of each bin's weight, in (0, 1]
  std::vector<std::string> conditions;
  std::vector<double> backgrounds;  // each condition's, reads a bin per unit of base
  std::vector<ReplicateValues> replicates;
  std::vector<double> transitions;  // K x K, row by row

  int states() const;  // K = S^conditions
  LevelWindows windows(double floor) const;
  // The condition's replicates, in the order of the values.
  std::vector<int> replicatesOf(int condition) const;
};

// The states of the chain and the sets a run asks for.
class ContrastStates {
 public:
  ContrastStates(int conditions, int conditionStates) : conditions_(conditions), s_(conditionStates) {}
  int states() const;
  int conditionStates() const { return s_; }
  int conditions() const { return conditions_; }
  // Condition c's state within chain state x.
  int of(int x, int c) const { return conditions_ == 1 ? x : c == 0 ? x / s_ : x % s_; }
  StateMask foreground(int condition) const;
  StateMask gained() const;  // background in the first, foreground in the second
  StateMask lost() const;    // foreground in the first, background in the second
  StateMask differs() const { return StateMask{gained().bits | lost().bits}; }

 private:
  int conditions_;
  int s_;
};

// The chain of the values: their transitions, and the chain at rest at bin 0
// (the stationary distribution: a chromosome begins anywhere in the chain).
StateChain chainOf(const ContrastValues& values);
std::vector<double> stationaryDistribution(const std::vector<double>& transitions, int states);

// ln of the share of counts that belongs to no state: 1/((y+1)(y+2)), a
// distribution over the counts whose tail is wide enough for any artefact.
double logOutlier(int32_t count);

// ln P(count | state k) of one replicate at base level `level` (its scale
// times its control's level), for every state of its condition.
void replicateLogWeights(const ContrastValues& values, int replicate, int32_t count, double level,
                         std::span<double> out);

// One replicate's value classes, (count, base level), with each class's
// weight under each of its condition's states.
class ReplicateWeights {
 public:
  ReplicateWeights(const ContrastValues& values, int replicate, const std::vector<BinClass>& classes);
  // The S log weights of class c.
  const double* of(int32_t c) const { return logs_.data() + static_cast<size_t>(c) * static_cast<size_t>(s_); }

 private:
  int s_;
  std::vector<double> logs_;
};

// The chain state's log weight of one bin from its replicates' classes
// (classOf[r], -1 where the replicate has no data), times the evidence
// weight; false when no replicate has data there.
bool binLogWeights(const ContrastValues& values, const ContrastStates& states,
                   const std::vector<ReplicateWeights>& weights, std::span<const int32_t> classOf,
                   std::span<double> out);

// A replicate's scale: its depth in millions of reads kept, or its spike-in
// reads brought to the same units over every replicate of the model (so that
// depth and spike-in scales have one size): spikeIn x sum(depths) / sum(spikeIns).
double depthScale(int64_t keptReads);
std::vector<double> spikeInScales(const std::vector<int64_t>& keptReads, const std::vector<double>& spikeIns);

// log2 of the second condition's reads over the first's, each condition's
// reads over its bases summed over a region (its replicates' scales times
// their controls' levels), with one read added to each count: the fold change
// of the normalised reads, in spike-in units where the scales are spike-ins.
double log2FoldChange(double firstReads, double firstBase, double secondReads, double secondBase);

}  // namespace tessel
