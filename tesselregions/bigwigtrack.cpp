// The probability track as a bigWig, into a file written whole.
#include "bigwigtrack.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "regionscommandline.hpp"
#include "resultfile.hpp"
#include "bigwigfile.hpp"
#include "threads.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tessel {

namespace {

// The argument split at the one '=' whose left part is a listed chromosome.
ChromosomeResult splitAtListedChromosome(const std::string& argument, const ChromosomeList& sizes) {
  std::vector<size_t> fits;
  // Every '=' is tried as the split, since names may hold one too. With "a=b" listed, "a=b=out" is
  // tried at 1 ("a", not listed) and at 3 ("a=b", listed), which gives the result file "out". Were
  // "a" listed as well, both places would fit and the argument would be refused below.
  for (size_t equals = argument.find('='); equals != std::string::npos; equals = argument.find('=', equals + 1))
    if (sizes.find(std::string_view(argument).substr(0, equals)) >= 0) fits.push_back(equals);
  if (fits.size() > 1)
    throw Refusal::about(sizes.source(), "more than one chromosome fits CHROM=RESULT '" + shown(argument) + "'");
  if (fits.empty()) {
    // Nothing fits, so the refusal names the text before the first '='; without any '=', find
    // gives npos and substr takes the whole argument. A malformed name is reported as such before
    // it is called unlisted.
    const std::string chromosome = argument.substr(0, argument.find('='));
    if (const char* problem = chromosomeNameProblem(chromosome))
      throw Refusal("chromosome name '" + shown(chromosome) + "' " + problem);
    throw Refusal::about(sizes.source(), "chromosome " + shown(chromosome) + " is not listed");
  }
  return {argument.substr(0, fits[0]), argument.substr(fits[0] + 1)};
}

}  // namespace

namespace {

// The given chromosome -> result file pairs in the sizes file's order.
std::vector<ChromosomeTrack> inSizesOrder(const std::unordered_map<std::string, std::string>& given,
                                          const ChromosomeList& sizes) {
  std::vector<ChromosomeTrack> tracks;
  // The walk goes over the sizes and not over the map, whose order is unspecified; chromosomes
  // that were not given are passed over.
  for (const Chromosome& chromosome : sizes.all()) {
    const auto found = given.find(chromosome.name);
    if (found == given.end()) continue;
    // Must come before the cast below, which would wrap a longer length modulo 2^32. A length of
    // exactly 4294967295 still passes.
    if (chromosome.length > std::numeric_limits<uint32_t>::max())
      throw Refusal::about(sizes.source(), "chromosome " + shown(chromosome.name) + " is longer than bigWig's " +
                                               "4294967295 positions");
    tracks.push_back({chromosome.name, static_cast<uint32_t>(chromosome.length), found->second});
  }
  return tracks;
}

}  // namespace

std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<std::string>& arguments, const ChromosomeList& sizes) {
  std::unordered_map<std::string, std::string> given;  // chromosome -> result file
  for (const std::string& argument : arguments) {
    ChromosomeResult pair = splitAtListedChromosome(argument, sizes);
    // Only the file name is moved; the chromosome is copied into the map, so the refusal can still
    // print it.
    if (!given.emplace(pair.chromosome, std::move(pair.resultFile)).second)
      throw Refusal("chromosome " + shown(pair.chromosome) + " is given twice");
  }
  return inSizesOrder(given, sizes);
}

std::vector<ChromosomeTrack> chromosomeTracks(const std::vector<ChromosomeRun>& batch, const ChromosomeList& sizes) {
  std::unordered_map<std::string, std::string> given;
  for (const ChromosomeRun& track : batch) {
    // Checked here because inSizesOrder looks up listed chromosomes only and would drop an
    // unlisted one without a word.
    if (sizes.find(track.chromosome) < 0)
      throw Refusal::about(sizes.source(), "chromosome " + shown(track.chromosome) + " is not listed");
    given.emplace(track.chromosome, track.resultFile);
  }
  return inSizesOrder(given, sizes);
}

void writeBigWig(const std::string& name, const std::vector<ChromosomeTrack>& tracks, int32_t binSize) {
  std::vector<BigWigChromosome> chromosomes;
  // Same order as tracks, so the index of the loop below names the same chromosome in the bigWig.
  for (const ChromosomeTrack& track : tracks) chromosomes.push_back({track.chromosome, track.length});
  BigWigFile file(name, chromosomes, static_cast<uint32_t>(binSize), runThreads());
  for (uint32_t index = 0; index < tracks.size(); ++index) {
    const ChromosomeTrack& track = tracks[index];
    forEachResultRecord(track.resultFile, [&](const ResultRecord& record) {
      const int64_t start = record.bin * binSize;
      // Past this check start is below the 32-bit length, so the casts below keep its value and
      // the clipped end stays above it. With bins of 200 and a length of 1050, bin 5 becomes 1000
      // to 1050 and bin 6, starting at 1200, is refused.
      if (start >= track.length)
        throw Refusal::about(track.resultFile, "bin " + formatNumber(record.bin) + " lies beyond the end of " +
                                                   shown(track.chromosome) + " (" + formatNumber(int64_t{track.length}) +
                                                   " positions)");
      file.add(index, static_cast<uint32_t>(start), static_cast<uint32_t>(std::min<int64_t>(start + binSize, track.length)),
               static_cast<float>(record.probability));
    });
  }
  // Reached only after every result file has been read through; a refusal in the loop skips it.
  file.commit();
}

}  // namespace tessel
