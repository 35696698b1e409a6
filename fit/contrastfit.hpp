// The fit of the model of conditions with replicates (engine/contrastmodel):
// an expectation step of the chain of many states over every chromosome, on
// threads a chromosome each and added in chromosome order, then each
// replicate's background and strengths as the means of its counts over its
// levels, weighed by its condition's state posteriors and by the share of
// each state's weight that its negative binomial holds (not the outlier
// share's), its size by Newton's method on the same weights, and the
// transitions in closed form from the expected pair counts. Counts far above
// the strongest state's mean (a library's artefact) are left out of the
// means and sizes. A step that does not raise the log-likelihood is not
// taken: the fit goes on without the sizes' step, and stops when that one
// fails too, or when the log-likelihood rises by less than the tolerance,
// relative.
#pragma once

#include "contrastmodel.hpp"
#include "fitoptions.hpp"

#include <functional>
#include <vector>

namespace tessel {

// Where a fit starts: each replicate's background the mean of its counts over
// its level below their 90 % quantile, its strongest strength that of the
// bins above the 95 % quantile (the weaker ones between, evenly on the log
// scale), a size of 5; each condition entering a domain once in 500 bins and
// staying 0.995, the conditions independent. values holds the conditions,
// the replicates' names, conditions and scales, and the condition states.
ContrastValues contrastStart(const std::vector<ContrastBins>& data, ContrastValues values);

struct ContrastFitStep {
  int iteration = 0;
  double logLikelihood = 0;
};

struct ContrastFit {
  ContrastValues values;
  double logLikelihood = 0;
  int iterations = 0;
};

// The fit from start; onStep is called after every expectation step.
ContrastFit fitContrast(const std::vector<ContrastBins>& data, ContrastValues start, const FitOptions& options,
                        const std::function<void(const ContrastFitStep&)>& onStep);

// The log-likelihood of the data under the values, and each bin's posterior
// of every chain state (K a bin, chromosome by chromosome) when posteriors is
// not null.
double contrastExpectation(const std::vector<ContrastBins>& data, const ContrastValues& values, int threads,
                           std::vector<std::vector<double>>* posteriors, std::vector<double>* transitionCounts);

}  // namespace tessel

namespace tessel {

// The mean over the replicates of the correlation of neighbouring bins'
// Pearson residuals, (y - m) / sqrt(m + m^2 / size) with m the count's
// posterior mean under the values: what the bins of a stretch share beyond
// the states (a domain's own enrichment in each library, a noise that
// neighbours share).
double neighbourCorrelation(const std::vector<ContrastBins>& data, const ContrastValues& values, int threads);

}  // namespace tessel

namespace tessel {

// The evidence weight the data call for: (1 - rho) / (1 + rho), the
// effective share of bins that a neighbour correlation rho leaves, times 0.4
// for what the bins of a domain share at every distance (its own enrichment
// in each library), which neighbours alone do not show; at least 0.05. The
// factor is measured (bench/RESULTS.md): at 0.5, 3.5 % of the regions at a
// reported FDR of 1 % were false, at 0.4 1.6 %.
double evidenceWeightOf(double neighbourCorrelation);

// The start at the evidence weight its data call for: the correlation of
// neighbouring bins at the start's states weighed at one half, and the weight
// of that correlation; returns the correlation.
double weighEvidence(const std::vector<ContrastBins>& data, ContrastValues& start, int threads);

}  // namespace tessel
