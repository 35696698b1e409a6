// Observation files to value classes.
#include "chromosomeclasses.hpp"

#include "console.hpp"
#include "countmodel.hpp"
#include "fitrefusal.hpp"
#include "input.hpp"
#include "lines.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "sampler.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Closes the file on every path.
struct OpenInput {
  InputFile file;
  ~OpenInput() { closeInput(file); }
};

}  // namespace

// Fills one class byte a bin while the lines stream through, then adds up the counts above the
// ceiling in a second pass, once the last record of each bin is known.
ChromosomeClasses readChromosomeClasses(const std::string& name, int32_t chromosomeSize, int (*classOf)(int32_t),
                                        bool negativeAllowed, int aboveCeilingClass) {
  ChromosomeClasses chromosome;
  chromosome.name = name;
  // Bins without a record keep the class of the value 0.
  chromosome.classOf.assign(static_cast<size_t>(chromosomeSize), static_cast<uint8_t>(classOf(0)));
  OpenInput input;
  if (!openInput(name, &input.file)) throw FitRefusal("cannot read observation file " + name);

  // The counts above the ceiling, by bin, the last record of a bin winning.
  std::unordered_map<int32_t, int32_t> aboveCeiling;
  // Set inside the callback, which returns false to stop the reading; the throw waits until
  // forEachLineOf has returned.
  std::string refusal;
  const auto readChunk = [&input](char* buffer, size_t size) { return readInput(input.file, buffer, size); };
  const LinesEnd end = forEachLineOf(readChunk, [&](std::string_view line) {
    int32_t bin;
    double value;
    // A line that does not scan as an observation is skipped, not refused.
    if (!scanObservationLine(line, &bin, &value)) return true;
    if (bin < 0 || bin >= chromosomeSize) {
      refusal = "bin " + formatNumber(int64_t{bin}) + " of " + name + " lies outside its " +
                formatNumber(int64_t{chromosomeSize}) + " bins";
      return false;
    }
    // This has to come before the cast, since converting a double outside the range of int32_t is
    // undefined.
    if (!fitsBinValue(value)) {
      refusal = "value out of range at bin " + formatNumber(int64_t{bin}) + " of " + name;
      return false;
    }
    const int32_t binValue = static_cast<int32_t>(value);
    if (binValue < 0 && !negativeAllowed) {
      refusal = "negative count " + formatNumber(int64_t{binValue}) + " at bin " + formatNumber(int64_t{bin}) +
                " of " + name;
      return false;
    }
    const int c = classOf(binValue);
    chromosome.classOf[static_cast<size_t>(bin)] = static_cast<uint8_t>(c);
    // The class byte no longer tells how large the count was, so the value is kept aside for the
    // sums below.
    if (c == aboveCeilingClass) aboveCeiling[bin] = binValue;
    return true;
  });
  // Tested before the read errors, so a bad record that stopped the reading is the one reported.
  if (!refusal.empty()) throw FitRefusal(refusal);
  if (end == LinesEnd::ReadError && input.file.corrupt) throw FitRefusal("corrupt or truncated gzip file " + name);
  if (end == LinesEnd::ReadError) throw FitRefusal("cannot read observation file " + name);

  // Bin 0 is never weighed; a later record of a bin may have lowered it.
  for (const auto& [bin, value] : aboveCeiling) {
    // Entries are not erased when a later record lowers a bin, so the class byte decides whether
    // an entry still counts.
    if (bin == 0 || chromosome.classOf[static_cast<size_t>(bin)] != aboveCeilingClass) continue;
    chromosome.aboveCeilingSum += value;
    // The logarithm of the gamma function at k + 1 is ln k!; a count of 3 would add ln 6.
    chromosome.aboveCeilingLogFactorials += gammaln(static_cast<double>(value) + 1);
    ++chromosome.aboveCeilingBins;
  }
  return chromosome;
}
