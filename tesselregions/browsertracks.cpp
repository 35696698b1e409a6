// BED, broadPeak and bedGraph: 0-based half-open intervals of whole bins, in bin order.
#include "browsertracks.hpp"

#include "console.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

std::vector<ForegroundRun> foregroundRuns(const std::vector<ResultRecord>& records) {
  std::vector<ForegroundRun> runs;
  bool open = false;  // the last record was a state-1 bin that ends the last run
  for (const ResultRecord& record : records) {
    if (record.state != 1) {
      open = false;
      continue;
    }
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

double binsOf(const ForegroundRun& run) { return static_cast<double>(run.lastBin - run.firstBin + 1); }

void appendInterval(std::string& text, const std::string& chromosome, int64_t firstBin,
                    int64_t lastBin, int32_t binSize) {
  text += chromosome;
  text += '\t';
  text += formatNumber(firstBin * binSize);
  text += '\t';
  text += formatNumber((lastBin + 1) * binSize);
}

// The BED6 fields of every run, each line ended by what lineEnd gives for the run.
template <class LineEnd>
std::string regionLines(const std::vector<ResultRecord>& records, const std::string& chromosome,
                        int32_t binSize, LineEnd&& lineEnd) {
  std::string text;
  int64_t k = 0;
  for (const ForegroundRun& run : foregroundRuns(records)) {
    appendInterval(text, chromosome, run.firstBin, run.lastBin, binSize);
    text += "\tfg" + formatNumber(++k) + '\t' + formatNumber(int64_t{bedScore(run)}) + "\t.";
    text += lineEnd(run);
    text += '\n';
  }
  return text;
}

}  // namespace

int bedScore(const ForegroundRun& run) {
  const double mean = run.probabilitySum / binsOf(run);
  return static_cast<int>(std::clamp(std::lround(mean * 1000.0), 0L, 1000L));
}

std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\"\n" : "";
  return track + regionLines(records, chromosome, binSize, [](const ForegroundRun&) { return ""; });
}

std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::vector<RegionProbability>& probabilities) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\" type=broadPeak\n" : "";
  auto next = probabilities.begin();  // both in position order
  return track + regionLines(records, chromosome, binSize, [&](const ForegroundRun& run) {
           const int64_t start = run.firstBin * binSize, end = (run.lastBin + 1) * binSize;
           while (next != probabilities.end() && next->end <= start) ++next;
           const bool known = next != probabilities.end() && next->start == start && next->end == end;
           const std::string pValue = known ? formatNumber(posteriorError(next->probability)) : "-1";
           return '\t' + formatNumber(static_cast<double>(run.valueSum) / binsOf(run)) + '\t' + pValue + "\t-1";
         });
}

std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName) {
  std::string text;
  if (trackName) text += "track name=\"" + *trackName + "\" type=bedGraph\n";
  for (const ResultRecord& record : records) {
    appendInterval(text, chromosome, record.bin, record.bin, binSize);
    text += '\t' + record.probabilityText + '\n';
  }
  return text;
}

}  // namespace tessel
