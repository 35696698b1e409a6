// The genome-browser formats of a result file: BED and broadPeak foreground regions, a bedGraph.
#pragma once

#include "regionfile.hpp"
#include "regionprobabilities.hpp"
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

// The run's mean probability x 1000, rounded, within the BED score range 0..1000.
int bedScore(const ForegroundRun& run);

// BED6: chromosome, start, end, fg<k>, score, "." for each run, a track line first when named.
std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName);

// ENCODE broadPeak (BED6+3): the BED fields, then the mean bin value as signal value
// and -1 for the p-value and q-value, which the format reads as not given. A
// region of the region file with the run's start and end gives its pValue:
// posteriorError(P).
std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::vector<RegionProbability>& probabilities = {});

// bedGraph: chromosome, start, end and the probability as written, one line per listed bin.
std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName);

}  // namespace tessel
