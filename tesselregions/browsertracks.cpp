// BED, broadPeak and bedGraph: 0-based half-open intervals of whole bins, in bin order.
#include "browsertracks.hpp"

#include "console.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

// Expects the records in bin order. State-1 bins 3, 4, 6 and 8 with a state-0 bin 5 give the runs
// 3-4, 6-6 and 8-8: bin 5 closes the first, and the unlisted bin 7 parts the other two.
std::vector<ForegroundRun> foregroundRuns(const std::vector<ResultRecord>& records) {
  std::vector<ForegroundRun> runs;
  bool open = false;  // the last record was a state-1 bin that ends the last run
  for (const ResultRecord& record : records) {
    if (record.state != 1) {
      open = false;
      continue;
    }
    // open is set only after a run was pushed or extended, so testing it first also keeps back()
    // from being called on an empty vector.
    if (open && record.bin == runs.back().lastBin + 1) {
      runs.back().lastBin = record.bin;
      runs.back().probabilitySum += record.probability;
      runs.back().valueSum += record.value;
    } else {
      runs.push_back({record.bin, record.bin, record.probability, record.value});
    }
    open = true;
  }
  return runs;
}

namespace {

// lastBin belongs to the run, hence the + 1; a run of one bin counts 1, so the means below never
// divide by zero.
double binsOf(const ForegroundRun& run) { return static_cast<double>(run.lastBin - run.firstBin + 1); }

void appendInterval(std::string& text, const std::string& chromosome, int64_t firstBin,
                    int64_t lastBin, int32_t binSize) {
  text += chromosome;
  text += '\t';
  text += formatNumber(firstBin * binSize);
  text += '\t';
  // The end is exclusive, one past the last bin: bins 3 to 4 of size 200 give 600 and 1000.
  text += formatNumber((lastBin + 1) * binSize);
}

// The BED6 fields of every run, each line ended by what lineEnd gives for the run.
template <class LineEnd>
std::string regionLines(const std::vector<ForegroundRun>& runs, const std::vector<RunRanks>& ranks,
                        const std::string& chromosome, int32_t binSize, LineEnd&& lineEnd) {
  std::string text;
  for (size_t k = 0; k < runs.size(); ++k) {
    const ForegroundRun& run = runs[k];
    appendInterval(text, chromosome, run.firstBin, run.lastBin, binSize);
    // ranks runs parallel to runs, one entry for each, so k addresses both.
    const int score = ranks[k].weighed ? scoreOfPosteriorError(ranks[k].posteriorError) : bedScore(run);
    // Numbering starts at fg1 on each call, so a text joined from several chromosomes repeats the
    // names.
    text += "\tfg" + formatNumber(static_cast<int64_t>(k + 1)) + '\t' + formatNumber(int64_t{score}) + "\t.";
    text += lineEnd(run, ranks[k]);
    text += '\n';
  }
  return text;
}

}  // namespace

int bedScore(const ForegroundRun& run) {
  const double mean = run.probabilitySum / binsOf(run);
  // Probabilities 0.90 and 0.95 have mean 0.925 and score 925. The bounds are long because
  // std::clamp needs all three arguments of the type lround returns.
  return static_cast<int>(std::clamp(std::lround(mean * 1000.0), 0L, 1000L));
}

// Works in two passes: the first matches runs to regions and notes the 1 - P of each match, the
// second sorts these and turns running means into q-values. Runs without a match keep the defaults
// and stay out of the means.
std::vector<RunRanks> ranksOf(const std::vector<ForegroundRun>& runs, int32_t binSize,
                              const std::vector<RegionProbability>& regions) {
  std::vector<RunRanks> ranks(runs.size());
  std::vector<std::pair<double, size_t>> weighed;  // 1 - P, run
  auto next = regions.begin();  // both in position order
  for (size_t k = 0; k < runs.size(); ++k) {
    // Regions ending at or before this run can match no later run either, so next only moves
    // forward. Both ends must agree: with bins of 200, a region 600-1200 whose bin 4 is not listed
    // meets the runs 600-800 and 1000-1200, and neither is weighed.
    const int64_t start = runs[k].firstBin * binSize, end = (runs[k].lastBin + 1) * binSize;
    while (next != regions.end() && next->end <= start) ++next;
    if (next == regions.end() || next->start != start || next->end != end) continue;
    ranks[k].weighed = true;
    // Taken from 1 - P itself, not from P: a double cannot tell 1 - 1e-30 from 1.
    ranks[k].posteriorError = posteriorErrorOfComplement(next->complement);
    weighed.emplace_back(next->complement, k);
  }
  // The false discovery rate of the regions at least as probable as each: the
  // running mean of 1 - P in order of increasing 1 - P, ties sharing theirs.
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  double sum = 0;
  // For 1 - P of 0.01, 0.03 and 0.03, the first rate is 0.01 / 1; the tied pair is summed whole
  // before dividing, so both get 0.07 / 3, about 0.023. After the inner loop j counts all regions
  // up to and including the ties.
  for (size_t i = 0; i < weighed.size();) {
    size_t j = i;
    while (j < weighed.size() && weighed[j].first == weighed[i].first) sum += weighed[j++].first;
    const double rate = sum / static_cast<double>(j);
    for (; i < j; ++i) ranks[weighed[i].second].qValue = posteriorErrorOfComplement(rate);
  }
  return ranks;
}

std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName,
                    const std::vector<RegionProbability>& regions) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\"\n" : "";
  const std::vector<ForegroundRun> runs = foregroundRuns(records);
  // Without regions no run is weighed, and every score comes from bedScore. BED6 ends at the
  // strand dot, so the line end adds nothing.
  return track + regionLines(runs, ranksOf(runs, binSize, regions), chromosome, binSize,
                             [](const ForegroundRun&, const RunRanks&) { return ""; });
}

std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::vector<RegionProbability>& regions) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\" type=broadPeak\n" : "";
  const std::vector<ForegroundRun> runs = foregroundRuns(records);
  return track + regionLines(runs, ranksOf(runs, binSize, regions), chromosome, binSize,
                             [](const ForegroundRun& run, const RunRanks& ranks) {
                               const std::string pValue = ranks.weighed ? formatNumber(ranks.posteriorError) : "-1";
                               const std::string qValue = ranks.weighed ? formatNumber(ranks.qValue) : "-1";
                               // Bin values summing to 7 over two bins give a signal value of 3.5.
                               return '\t' + formatNumber(static_cast<double>(run.valueSum) / binsOf(run)) + '\t' +
                                      pValue + '\t' + qValue;
                             });
}

std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName) {
  std::string text;
  if (trackName) text += "track name=\"" + *trackName + "\" type=bedGraph\n";
  // Every record gets its own line whatever its state; neighbouring bins are not merged, even with
  // equal probabilities.
  for (const ResultRecord& record : records) {
    appendInterval(text, chromosome, record.bin, record.bin, binSize);
    text += '\t' + record.probabilityText + '\n';
  }
  return text;
}

}  // namespace tessel
