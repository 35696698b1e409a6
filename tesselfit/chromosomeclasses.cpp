// Observation files to value classes.
#include "chromosomeclasses.hpp"

#include "console.hpp"
#include "numerics.hpp"
#include "refusal.hpp"

#include <utility>

namespace tessel {

// Turns one file's bin values into class bytes in a single pass, keeping a sum, log-factorial
// total and bin count for the above-ceiling class, whose number alone no longer tells its values
// apart.
ChromosomeClasses readChromosomeClasses(const std::string& name, int32_t chromosomeSize, ValueRule rule,
                                        int (*classOf)(int32_t), int aboveCeilingClass, int threads) {
  Observations observations = readData(name, chromosomeSize, rule, {threads});
  // Copied before the move below gives up the observations.
  const int32_t records = observations.count;
  const BinValueArray binValues = std::move(observations).accepted();

  ChromosomeClasses chromosome;
  chromosome.name = name;
  chromosome.records = records;
  chromosome.classOf.resize(static_cast<size_t>(chromosomeSize));
  for (int32_t bin = 0; bin < chromosomeSize; ++bin) {
    const int c = classOf(binValues[bin]);
    // One byte a bin, so classes must lie in 0 to 255; the test below uses the unnarrowed c, so an
    // aboveCeilingClass of -1 matches none of them.
    chromosome.classOf[static_cast<size_t>(bin)] = static_cast<uint8_t>(c);
    // Bin 0 is never weighed.
    if (c == aboveCeilingClass && bin > 0) {
      chromosome.aboveCeilingSum += binValues[bin];
      // ln k! as ln Gamma(k + 1): a value of 4 adds ln 24. Widening before the + 1 avoids int32_t
      // overflow.
      chromosome.aboveCeilingLogFactorials += gammaln(static_cast<double>(binValues[bin]) + 1);
      ++chromosome.aboveCeilingBins;
    }
  }
  return chromosome;
}

}  // namespace tessel
