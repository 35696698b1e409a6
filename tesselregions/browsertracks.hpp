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
// 0..1000: the score of a region when no region file ranks them.
int bedScore(const ForegroundRun& run);

// The q-value of each region, -log10 of its Bayesian false discovery rate:
// the mean 1 - P of the regions at least as probable as it, at most 300.
std::vector<double> qValuesOf(const std::vector<RegionProbability>& regions);

// BED6: chromosome, start, end, fg<k>, score, "." for each region, a track
// line first when named. Without a region file the regions are the runs of
// the result file, scored by bedScore; with the region file of the same run
// (see trackplace.hpp) they are its regions, every bin of the path's runs of
// foreground, the bins that the result file leaves out (a probability of 0.01
// or below) included, each scored min(1000, round(10 x posterior error)).
std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName,
                    const std::optional<std::vector<RegionProbability>>& regions = std::nullopt);

// ENCODE broadPeak (BED6+3): the BED fields, then the mean bin value as signal
// value; with a region file, its region's mean value, the posterior error
// -log10(1 - P) as pValue and the q-value; without one, the run's mean listed
// value and -1 (not given) twice.
std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::optional<std::vector<RegionProbability>>& regions = std::nullopt);

// bedGraph: chromosome, start, end and the probability as written, one line per listed bin.
std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName);

}  // namespace tessel
