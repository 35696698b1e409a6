// The model of conditions with replicates: two conditions for a contrast, or
// one condition's replicates called together. In every bin each condition is
// in one of its states: 0, its background, or one of its foreground
// strengths 1 .. S-1. The chain runs over the conditions' states at once,
// state x = a S + b (the first condition's state a, the second's b), with one
// dense matrix of transitions: domains that both conditions hold begin and
// end together, which two independent chains would weigh as two rare events
// at one place.
//
// Each replicate's count is weighed on its own, never pooled: negative
// binomial around the replicate's background (reads a bin at a level of 1)
// times the bin's level (its control's, or its own wide median, over that
// source's mean, so about 1) and, in a foreground state, the replicate's own
// strength of that state (IP efficiencies differ), with the replicate's own
// size. A share of each replicate's counts belongs to no state (an artefact
// of that library) and weighs as the state that fits it best, alike in every
// state: one replicate's count can then favour a state by at most the log of
// one over that share, and where it disagrees with the others they decide. A
// bin weighs the product over its replicates, taken to the power of the
// evidence weight (neighbouring bins share their deviations, which a product
// of independent bins would count many times over).
//
// Each replicate's background is its own, so a state is always relative to
// its own library: a global gain or loss of the mark (which only spike-ins
// show) leaves the states alone and shows in the fold changes of the
// normalised reads and in the ratio of the conditions' backgrounds per unit
// of scale (depth, or spike-in reads).
#pragma once

#include "classemissions.hpp"
#include "statechain.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

inline constexpr int MostConditions = 2;
// States of a condition, its background included: two conditions of S
// states make S^2 chain states.
inline constexpr int MostConditionStates = 4;

struct ReplicateValues {
  std::string name;
  int condition = 0;              // its index in the conditions
  double background = 1;          // reads a bin at level 1 in the background state
  std::vector<double> strengths;  // each foreground state's mean over the background
  double size = 5;                // of its negative binomial
  double scale = 1;               // its depth or spike-in scale, for the normalised reads
};

struct ContrastValues {
  int conditionStates = 2;     // S: the background and S - 1 foreground strengths
  double outlierShare = 0.05;  // of each replicate's counts, weighed alike in every state
  double evidenceWeight = 1;   // the power of each bin's weight, in (0, 1]
  std::vector<std::string> conditions;
  std::vector<ReplicateValues> replicates;
  std::vector<double> transitions;  // K x K, row by row

  int states() const;  // K = S^conditions
};

// The states of the chain and the sets a run asks for.
class ContrastStates {
 public:
  ContrastStates(int conditions, int conditionStates) : conditions_(conditions), s_(conditionStates) {}
  int states() const { return conditions_ == 1 ? s_ : s_ * s_; }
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

// The chain of the values: their transitions, starting at rest (the
// stationary distribution: a chromosome begins anywhere in the chain).
StateChain chainOf(const ContrastValues& values);
std::vector<double> stationaryDistribution(const std::vector<double>& transitions, int states);

// One chromosome's bins of every replicate, in the values' replicate order.
struct ContrastBins {
  std::string chromosome;
  int32_t bins = 0;
  std::vector<std::vector<int32_t>> counts;  // a replicate each
  std::vector<std::vector<double>> level;    // a replicate each, about 1 on average
  std::vector<std::vector<uint8_t>> missing; // a replicate each, empty when none is
  bool missingIn(size_t replicate, int32_t bin) const {
    return !missing[replicate].empty() && missing[replicate][static_cast<size_t>(bin)] != 0;
  }
};

// What one replicate's counts weigh under each state of its condition: the
// count's part of the negative binomial kept in a table by count, so a bin
// costs a logarithm a state.
class ReplicateWeigher {
 public:
  ReplicateWeigher(const ContrastValues& values, int replicate, int32_t largestCount);
  // ln P(count | state k) at the level, k = 0 .. S-1, into out.
  void weigh(int32_t count, double level, double* out) const;
  // The share of each state's weight that its negative binomial holds (the
  // rest is the outlier share's), for the fit's means and sizes.
  void keptShares(int32_t count, double level, double* out) const;

 private:
  const ReplicateValues& values_;
  int s_;
  double kept_;     // ln(1 - outlier share)
  double outlier_;  // ln(outlier share)
  std::vector<double> countPart_;  // ln Gamma(y + size) - ln Gamma(size) - ln Gamma(y + 1)
};

// Adds one class a bin of the chromosome to the table (a bin no replicate
// has data for: the table's unweighed class) and writes each bin's class.
void addBinClasses(const ContrastValues& values, const ContrastBins& bins, ClassEmissions& table,
                   std::span<int32_t> classOf);

// A replicate's scale: its depth in millions of reads kept; or, with
// spike-ins, each replicate's spike-in reads brought to the same units over
// the replicates (spike-in x sum of depths / sum of spike-ins), so depth and
// spike-in scales have one size.
double depthScale(int64_t keptReads);
std::vector<double> spikeInScales(const std::vector<int64_t>& keptReads, const std::vector<double>& spikeIns);

// The mean over a condition's replicates (every replicate for condition -1)
// of their reads over bins [first, last], with half a read added, over their
// unit times their summed level: a bin's worth of reads per unit, where the
// unit is each replicate's scale (the normalised reads) or its background
// (the enrichment over it).
enum class ReadsPer { Scale, Background };
double meanReadsOver(const ContrastValues& values, const ContrastBins& bins, int condition, int32_t first, int32_t last,
                     ReadsPer per);

// log2 of the second condition's normalised reads over the first's, each
// with half a read a bin's worth added (so an empty condition stays finite).
double log2FoldChange(double first, double second);

}  // namespace tessel
