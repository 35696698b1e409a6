// Start values of the fit.
#include "fitstart.hpp"

#include "console.hpp"
#include "countparameters.hpp"
#include "differenceparameters.hpp"
#include "parameters.hpp"
#include "refusal.hpp"

#include <algorithm>

namespace tessel {

namespace {

// The first class at which the running share of the weighed bins reaches share.
int quantileClass(const std::vector<double>& binsOfClass, double share) {
  double total = 0;
  for (double n : binsOfClass) total += n;
  // Without this check a total of 0 would pick class 0 at once, and the callers would go on to
  // divide 0 by 0.
  if (total == 0) throw Refusal("no bin after bin 0 in the observation files: nothing to fit");
  double running = 0;
  for (size_t c = 0; c < binsOfClass.size(); ++c) {
    running += binsOfClass[c];
    // For bins {80, 15, 5} and a share of 0.9 the running sums are 80 and 95; 95 reaches 90, so
    // the result is class 1.
    if (running >= share * total) return static_cast<int>(c);
  }
  return static_cast<int>(binsOfClass.size()) - 1;
}

// At rest as many bins enter the foreground as leave it: enter x (1 - share) = (1 - stay) x share.
// A share of 0.1 with a stay of 0.9 gives an enter probability of 0.1 x 0.1 / 0.9, about 0.011.
// Large shares are held at 0.5, and a share of 1 would divide by 0.
ChainTransitions startTransitions(double foregroundShare, double stayCap) {
  ChainTransitions chain;
  chain.stay = std::min(StartStay, stayCap);
  // The share of foreground bins of the chain at rest.
  chain.enter = std::min(0.5, foregroundShare * (1 - chain.stay) / (1 - foregroundShare));
  return chain;
}

[[noreturn]] void refuseNoForeground(const std::string& quantile) {
  throw Refusal("no value above the 90 % quantile " + quantile +
                   " of the observation files: the values show no foreground to fit");
}

}  // namespace

FitValues<CountRates> countStart(const std::vector<double>& binsOfClass,
                                 const std::vector<ChromosomeClasses>& chromosomes, double stayCap) {
  const int q = quantileClass(binsOfClass, StartBackgroundShare);
  double low = 0, lowSum = 0, high = 0, highSum = 0;
  for (int c = 0; c < CountFit::ClassCount; ++c) {
    const double n = binsOfClass[static_cast<size_t>(c)];
    // The index of this class is not the count of its bins, so n * c would be wrong for it; its
    // bins and their true sum are added from the chromosomes below.
    if (c == CountFit::AboveCeilingClass) continue;
    (c <= q ? low : high) += n;
    (c <= q ? lowSum : highSum) += n * c;
  }
  for (const ChromosomeClasses& chromosome : chromosomes) {
    high += static_cast<double>(chromosome.aboveCeilingBins);
    highSum += chromosome.aboveCeilingSum;
  }
  if (high == 0) refuseNoForeground(formatNumber(int64_t{q}));
  FitValues<CountRates> start;
  // When the quantile class is 0, lowSum is 0 and the mean would be a rate of 0; the floor keeps
  // it positive.
  start.rates.background = std::max(0.01, lowSum / low);
  start.rates.foreground = highSum / high;
  start.chain = startTransitions(high / (low + high), stayCap);
  return start;
}

FitValues<DifferenceRates> differenceStart(const std::vector<double>& binsOfClass, double stayCap) {
  const int q = quantileClass(binsOfClass, StartBackgroundShare);
  double low = 0, lowSquares = 0, high = 0, highSum = 0;
  // Class c holds the difference c, 0 every difference up to 0, the last
  // every one from the table size up.
  for (int c = 0; c < DifferenceFit::ClassCount; ++c) {
    const double n = binsOfClass[static_cast<size_t>(c)];
    const double v = c;
    if (c <= q) {
      low += n;
      lowSquares += n * v * v;
    } else {
      high += n;
      highSum += n * v;
    }
  }
  if (high == 0 || highSum <= 0) refuseNoForeground(formatNumber(int64_t{q}));
  FitValues<DifferenceRates> start;
  start.rates.background = std::max(0.01, lowSquares / low);
  start.rates.second = start.rates.background;
  // The mean of a difference is the first rate less the second, so the second is added back: a
  // mean of 6 above the quantile and a background of 0.5 give a first rate of 6.5.
  start.rates.first = highSum / high + start.rates.second;
  start.chain = startTransitions(high / (low + high), stayCap);
  return start;
}

// The bin size is needed because the file holds the foreground stretch in positions, while the
// chain's stay probability is per bin. The quantiles of the data play no part here.
FitValues<CountRates> countStartFrom(const std::string& parameterFile, int32_t binSize) {
  const CountValues values = countValues(readParameters(parameterFile, CountParameterCount), binSize);
  return {values.rates, {values.transition.enter, values.transition.stay}};
}

FitValues<DifferenceRates> differenceStartFrom(const std::string& parameterFile, int32_t binSize) {
  const DifferenceValues values = differenceValues(readParameters(parameterFile, DifferenceParameterCount), binSize);
  return {values.rates, {values.transition.enter, values.transition.stay}};
}

}  // namespace tessel
