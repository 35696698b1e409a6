// The genome-browser formats of a result file: BED and broadPeak foreground regions, a bedGraph.
#pragma once

#include "regionfile.hpp"
#include "resultfile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// A maximal run of listed, consecutive bins whose drawn state is 1.
struct ForegroundRun {
  int64_t firstBin = 0;
  int64_t lastBin = 0;
  double probabilitySum = 0.0;
  int64_t valueSum = 0;  // of the bin values
};

std::vector<ForegroundRun> foregroundRuns(const std::vector<ResultRecord>& records);

// The run's mean probability x 1000, rounded, within the BED score range
// 0..1000: the score of a run the region file does not weigh.
int bedScore(const ForegroundRun& run);

// What the region file says of the runs, matched by start and end; a run it
// does not hold as it stands (split by a state-1 bin the result file does
// not list) is not weighed.
struct RunRanks {
  bool weighed = false;
  double posteriorError = 0;  // -log10(1 - P), at most 300
  double qValue = 0;          // -log10 of the Bayesian false discovery rate, at most 300
};

// The ranks of every run: the posterior error of its region, and its q-value,
// -log10 of the mean 1 - P of the weighed regions at least as probable as it.
std::vector<RunRanks> ranksOf(const std::vector<ForegroundRun>& runs, int32_t binSize,
                              const std::vector<RegionProbability>& regions);

// BED6: chromosome, start, end, fg<k>, score, "." for each run, a track line
// first when named. The score is min(1000, round(10 x posterior error)) of a
// weighed run, bedScore otherwise.
std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName,
                    const std::vector<RegionProbability>& regions = {});

// ENCODE broadPeak (BED6+3): the BED fields, then the mean bin value as signal
// value, the posterior error as pValue and the q-value of a weighed run, -1
// (not given) for the others.
std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::vector<RegionProbability>& regions = {});

// bedGraph: chromosome, start, end and the probability as written, one line per listed bin.
std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName);

}  // namespace tessel
