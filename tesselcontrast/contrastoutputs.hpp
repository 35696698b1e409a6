// What tesselcontrast writes, each file whole: the regions as a broadPeak
// sorted as indexers expect (chromosomes by name byte by byte, then start),
// each bin's probability as a bigWig, and the summary (the fitted values and
// the figures a report shows), one row a value: what, of what, value.
#pragma once

#include "contrastcalls.hpp"
#include "contrastinput.hpp"
#include "contrastmodel.hpp"

#include <string>

namespace tessel {

// One line a region: chromosome, start, end, name (d1 ... in the file's
// order), score min(1000, round(10 pValue)), strand (+ gained in the second
// condition, - lost, . a condition's domain), signalValue the log2 fold
// change, pValue -log10(1 - P), qValue -log10 of the Bayesian FDR, peak -1.
void writeRegionTrack(const std::string& name, const ContrastInput& input, const ContrastCalls& calls);

void writeProbabilityTrack(const std::string& name, const ContrastInput& input, const ContrastCalls& calls,
                           int threads);

void writeSummary(const std::string& name, const ContrastInput& input, const ContrastValues& values,
                  const ContrastCalls& calls, double logLikelihood, int iterations);

}  // namespace tessel
