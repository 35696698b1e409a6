// BED, broadPeak and bedGraph: 0-based half-open intervals of whole bins, in bin order.
#include "browsertracks.hpp"

#include "console.hpp"
#include "regionprobability.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

// Joins state-1 records of adjacent bins into runs, keeping sums from which bedScore and
// broadPeakText later take means. The records must be in bin order: state-1 bins 3, 4 and 6 give
// the runs 3 to 4 and 6 to 6.
std::vector<ForegroundRun> foregroundRuns(const std::vector<ResultRecord>& records) {
  std::vector<ForegroundRun> runs;
  bool open = false;  // the last record was a state-1 bin that ends the last run
  for (const ResultRecord& record : records) {
    if (record.state != 1) {
      open = false;
      continue;
    }
    // open is tested first, as runs may still be empty and back() would then be invalid. The bin
    // test ends a run at a gap in the listed bins, even between two state-1 records.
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

// Both ends belong to the run, hence the 1: bins 3 to 5 are 3 bins. A run holds at least one bin,
// so dividing by this is never a division by 0.
double binsOf(const ForegroundRun& run) { return static_cast<double>(run.lastBin - run.firstBin + 1); }

void appendInterval(std::string& text, const std::string& chromosome, int64_t firstBin,
                    int64_t lastBin, int32_t binSize) {
  text += chromosome;
  text += '\t';
  text += formatNumber(firstBin * binSize);
  text += '\t';
  // lastBin is included but the interval's end is not, so the end is the start of the next bin:
  // bins 3 to 4 of 200 positions give 600 and 1000.
  text += formatNumber((lastBin + 1) * binSize);
}

// The BED6 fields of every run, each line ended by what lineEnd gives for the run.
template <class LineEnd>
std::string runLines(const std::vector<ForegroundRun>& runs, const std::string& chromosome, int32_t binSize,
                     LineEnd&& lineEnd) {
  std::string text;
  for (size_t k = 0; k < runs.size(); ++k) {
    const ForegroundRun& run = runs[k];
    appendInterval(text, chromosome, run.firstBin, run.lastBin, binSize);
    // The names count from fg1 in the order of the runs and start again with each call.
    text += "\tfg" + formatNumber(static_cast<int64_t>(k + 1)) + '\t' + formatNumber(int64_t{bedScore(run)}) + "\t.";
    text += lineEnd(run);
    text += '\n';
  }
  return text;
}

// The BED6 fields of every region of the region file, scored by its P, each
// line ended by what lineEnd gives for the region and its q-value.
template <class LineEnd>
std::string regionLines(const std::vector<RegionProbability>& regions, const std::string& chromosome,
                        LineEnd&& lineEnd) {
  // Worked out ahead of the loop, because a q-value depends on the whole set of regions;
  // qValues[k] belongs to regions[k].
  const std::vector<double> qValues = qValuesOf(regions);
  std::string text;
  for (size_t k = 0; k < regions.size(); ++k) {
    const RegionProbability& region = regions[k];
    const double posteriorError = posteriorErrorOfComplement(region.complement);
    text += chromosome + '\t' + formatNumber(region.start) + '\t' + formatNumber(region.end) + "\tfg" +
            formatNumber(static_cast<int64_t>(k + 1)) + '\t' + formatNumber(int64_t{scoreOfPosteriorError(posteriorError)}) +
            "\t.";
    text += lineEnd(region, posteriorError, qValues[k]);
    text += '\n';
  }
  return text;
}

}  // namespace

int bedScore(const ForegroundRun& run) {
  const double mean = run.probabilitySum / binsOf(run);
  // BED scores are whole numbers from 0 to 1000: a probability sum of 2.5 over 3 bins has the mean
  // 0.8333 and scores 833. The bounds are long because lround returns long and clamp needs one
  // type.
  return static_cast<int>(std::clamp(std::lround(mean * 1000.0), 0L, 1000L));
}

std::vector<double> qValuesOf(const std::vector<RegionProbability>& regions) {
  const auto complement = [&](size_t k) { return regions[k].complement; };
  std::vector<double> qValues = bayesianFdr(regions.size(), complement, complement);
  // The rates are formed on the complements and converted only here, by the same function
  // regionLines applies to a region's own complement, so the p and q columns of broadPeak are on
  // one scale.
  for (double& q : qValues) q = posteriorErrorOfComplement(q);
  return qValues;
}

std::string bedText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                    int32_t binSize, const std::optional<std::string>& trackName,
                    const std::optional<std::vector<RegionProbability>>& regions) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\"\n" : "";
  // Given regions replace the runs altogether and the records go unused. An empty list still
  // counts as given: it yields no interval lines rather than falling back to the runs.
  if (regions) return track + regionLines(*regions, chromosome, [](const RegionProbability&, double, double) { return ""; });
  return track + runLines(foregroundRuns(records), chromosome, binSize, [](const ForegroundRun&) { return ""; });
}

std::string broadPeakText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                          int32_t binSize, const std::optional<std::string>& trackName,
                          const std::optional<std::vector<RegionProbability>>& regions) {
  const std::string track = trackName ? "track name=\"" + *trackName + "\" type=broadPeak\n" : "";
  if (regions)
    return track + regionLines(*regions, chromosome, [](const RegionProbability& region, double pValue, double qValue) {
             // The three columns broadPeak adds to BED6: signal, p and q. The p column holds the
             // region's posterior error, the same number its score is made from.
             return '\t' + formatNumber(region.meanValue) + '\t' + formatNumber(pValue) + '\t' + formatNumber(qValue);
           });
  return track + runLines(foregroundRuns(records), chromosome, binSize, [](const ForegroundRun& run) {
           // The signal is the mean value per bin: values 4 and 7 give 5.5. Runs carry no p- or
           // q-value, which broadPeak marks with -1.
           return '\t' + formatNumber(static_cast<double>(run.valueSum) / binsOf(run)) + "\t-1\t-1";
         });
}

std::string bedGraphText(const std::vector<ResultRecord>& records, const std::string& chromosome,
                         int32_t binSize, const std::optional<std::string>& trackName) {
  std::string text;
  if (trackName) text += "track name=\"" + *trackName + "\" type=bedGraph\n";
  // Each record gets a line of its own whatever its state, and neighbours are not joined. The
  // probability is the text the record carries, not a number formatted anew, so its digits stay
  // the same.
  for (const ResultRecord& record : records) {
    appendInterval(text, chromosome, record.bin, record.bin, binSize);
    text += '\t' + record.probabilityText + '\n';
  }
  return text;
}

}  // namespace tessel
