// Writing tesselcontrast's files.
#include "contrastoutputs.hpp"

#include "bigwigfile.hpp"
#include "console.hpp"
#include "wholefile.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessel {

namespace {

// -log10 of a probability, 1000 at most: a probability of 0 is shown so.
double minusLog10(double probability) {
  // The negated test sends a NaN here too, along with 0.
  if (!(probability > 0)) return 1000;
  return std::min(1000.0, -std::log10(probability));
}

// The chromosomes in the order of `LC_ALL=C sort -k1,1`.
std::vector<size_t> byName(const ContrastInput& input) {
  // Indices are sorted, not the chromosomes, because regions and bin probabilities refer to a
  // chromosome by its place in the input.
  std::vector<size_t> order(input.chromosomes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // std::string compares byte by byte, so chr10 comes before chr2.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return input.chromosomes[a].name < input.chromosomes[b].name; });
  return order;
}

// A region's first and past-last positions, the last bin cut at its chromosome's end.
int64_t startOf(const ContrastInput& input, const CalledRegion& region) {
  // Widened first, so the product is formed in 64 bits; bin 5 of 200 bp starts at 1000.
  return int64_t{region.first} * input.binSize;
}
int64_t endOf(const ContrastInput& input, const CalledRegion& region) {
  // The last bin is itself part of the region, hence the + 1. With 200 bp bins, last 5 ends at
  // 1200, or at 1150 on a chromosome of that length.
  return std::min(input.chromosomes[region.chromosome].length, (int64_t{region.last} + 1) * input.binSize);
}

void row(std::string& text, const std::string& what, const std::string& of, const std::string& value) {
  text += what + "\t" + of + "\t" + value + "\n";
}

// The Pearson correlation of log(1 + count / level) of two replicates over
// the bins both have data for.
double agreementOf(const ContrastInput& input, size_t a, size_t b) {
  double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (const ContrastBins& bins : input.bins)
    for (int32_t i = 0; i < bins.bins; ++i) {
      if (bins.missingIn(a, i) || bins.missingIn(b, i)) continue;
      const size_t at = static_cast<size_t>(i);
      // Dividing by the bin's own level makes replicates of different depth comparable; a count of
      // 0 gives 0 and a count at the level gives log 2.
      const double x = std::log1p(bins.counts[a][at] / bins.level[a][at]);
      const double y = std::log1p(bins.counts[b][at] / bins.level[b][at]);
      n += 1, sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
  // n times each variance; the factor cancels in the quotient below. With no shared bin this is 0
  // / 0, a NaN.
  const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
  // The negated tests turn that NaN, a single bin and a replicate without variation into 0 instead
  // of a division by 0.
  if (!(n > 1) || !(va > 0) || !(vb > 0)) return 0;
  return (sab - sa * sb / n) / std::sqrt(va * vb);
}

}  // namespace

// Regions are grouped by chromosome and the groups written in name order. Within a group the order
// of calls.regions is kept, not sorted, so the starts ascend only if the calls list them so.
void writeRegionTrack(const std::string& name, const ContrastInput& input, const ContrastCalls& calls) {
  // Parallel to calls.regions, so it is read with the region's index there, not its line in the
  // file.
  const std::vector<double> fdr = bayesianFdr(calls.regions);
  std::vector<std::vector<size_t>> ofChromosome(input.chromosomes.size());
  for (size_t i = 0; i < calls.regions.size(); ++i) ofChromosome[calls.regions[i].chromosome].push_back(i);
  WholeFile file(name);
  std::string text;
  int64_t number = 0;
  for (const size_t c : byName(input)) {
    const Chromosome& chromosome = input.chromosomes[c];
    for (const size_t i : ofChromosome[c]) {
      const CalledRegion& region = calls.regions[i];
      const int64_t start = startOf(input, region);
      const int64_t end = endOf(input, region);
      // logNone is a natural log, turned here to base 10: -23.03 gives about 10, and a score of
      // 100. Staying in logs keeps probabilities apart that are too small for a double.
      const double pValue = std::min(1000.0, -region.logNone / std::log(10.0));
      const char strand = region.direction > 0 ? '+' : region.direction < 0 ? '-' : '.';
      text += chromosome.name + "\t" + std::to_string(start) + "\t" + std::to_string(end) + "\td" +
              std::to_string(++number) + "\t" +
              std::to_string(static_cast<int>(std::min(1000.0, std::round(10 * pValue)))) + "\t" + strand + "\t" +
              formatNumber(region.foldChange) + "\t" + formatNumber(pValue) + "\t" +
              formatNumber(minusLog10(fdr[i])) + "\t-1\n";
      if (text.size() > (1u << 16)) {
        file.write(text);
        text.clear();
      }
    }
  }
  file.write(text);
  file.commit();
}

void writeProbabilityTrack(const std::string& name, const ContrastInput& input, const ContrastCalls& calls,
                           int threads) {
  // Kept in input order, since addBins below names a chromosome by its index in this list.
  std::vector<BigWigChromosome> chromosomes;
  for (const Chromosome& chromosome : input.chromosomes)
    chromosomes.push_back({chromosome.name, static_cast<uint32_t>(chromosome.length)});
  BigWigFile file(name, chromosomes, static_cast<uint32_t>(input.binSize), threads);
  for (size_t c = 0; c < input.chromosomes.size(); ++c)
    file.addBins(static_cast<uint32_t>(c), static_cast<uint32_t>(input.binSize), calls.binProbabilities[c]);
  file.commit();
}

void writeSummary(const std::string& name, const ContrastInput& input, const ContrastValues& values,
                  const ContrastCalls& calls, double logLikelihood, int iterations) {
  std::string text;
  // Seventeen significant digits let a double be read back exactly.
  row(text, "log_likelihood", ".", seventeenDigits(logLikelihood));
  row(text, "iterations", ".", std::to_string(iterations));
  row(text, "bin_size", ".", std::to_string(input.binSize));
  row(text, "condition_states", ".", std::to_string(values.conditionStates));
  for (size_t c = 0; c < values.conditions.size(); ++c) row(text, "condition", std::to_string(c + 1), values.conditions[c]);
  // Each condition's background reads a bin per unit of scale: with
  // spike-in scales, their ratio is the global change of the mark.
  std::vector<double> perScale(values.conditions.size());
  std::vector<int> replicatesOf(values.conditions.size());
  for (const ReplicateValues& replicate : values.replicates) {
    row(text, "replicate", replicate.name, values.conditions[static_cast<size_t>(replicate.condition)]);
    row(text, "background", replicate.name, seventeenDigits(replicate.background));
    for (size_t k = 0; k < replicate.strengths.size(); ++k)
      row(text, "strength_" + std::to_string(k + 1), replicate.name, seventeenDigits(replicate.strengths[k]));
    row(text, "size", replicate.name, seventeenDigits(replicate.size));
    row(text, "scale", replicate.name, seventeenDigits(replicate.scale));
    // Summed here and divided by the replicate count below: backgrounds 6 at scale 2 and 5 at
    // scale 1 give 3 and 5, a mean of 4.
    perScale[static_cast<size_t>(replicate.condition)] += replicate.background / replicate.scale;
    ++replicatesOf[static_cast<size_t>(replicate.condition)];
  }
  for (size_t c = 0; c < values.conditions.size(); ++c)
    row(text, "background_per_scale", values.conditions[c], seventeenDigits(perScale[c] / replicatesOf[c]));
  // Second condition over first, so a positive value means more background per scale in the
  // second: 4 against 2 gives 1.
  if (values.conditions.size() == 2)
    row(text, "global_log2_ratio", ".", formatNumber(std::log2((perScale[1] / replicatesOf[1]) / (perScale[0] / replicatesOf[0]))));
  for (size_t c = 0; c < values.conditions.size(); ++c) {
    double sum = 0;
    int pairs = 0;
    // Each pair within the condition once: three replicates give three pairs, a single one none
    // and so a dot. The indices also select counts in the input, so values.replicates must keep
    // the input's replicate order.
    for (size_t a = 0; a < values.replicates.size(); ++a)
      for (size_t b = a + 1; b < values.replicates.size(); ++b)
        if (values.replicates[a].condition == static_cast<int>(c) && values.replicates[b].condition == static_cast<int>(c)) {
          sum += agreementOf(input, a, b);
          ++pairs;
        }
    row(text, "agreement", values.conditions[c], pairs ? formatNumber(sum / pairs) : std::string("."));
  }
  int64_t gained = 0, lost = 0, domains = 0, gainedBp = 0, lostBp = 0, domainBp = 0;
  for (const CalledRegion& region : calls.regions) {
    const int64_t bp = endOf(input, region) - startOf(input, region);
    if (region.direction > 0) ++gained, gainedBp += bp;
    if (region.direction < 0) ++lost, lostBp += bp;
    if (region.direction == 0) ++domains, domainBp += bp;
  }
  // The number of conditions picks the rows, so a kind without regions still gets its 0.
  if (values.conditions.size() == 2) {
    row(text, "regions", "gained", std::to_string(gained));
    row(text, "regions", "lost", std::to_string(lost));
    row(text, "bp", "gained", std::to_string(gainedBp));
    row(text, "bp", "lost", std::to_string(lostBp));
  } else {
    row(text, "regions", "domains", std::to_string(domains));
    row(text, "bp", "domains", std::to_string(domainBp));
  }
  // The index of the flat table splits into row and column: with 4 states, x = 6 is written as
  // 1>2.
  for (size_t x = 0; x < values.transitions.size(); ++x)
    row(text, "transition", std::to_string(x / static_cast<size_t>(values.states())) + ">" +
                                std::to_string(x % static_cast<size_t>(values.states())),
        seventeenDigits(values.transitions[x]));
  WholeFile file(name);
  file.write(text);
  file.commit();
}

}  // namespace tessel
