// Chromosome lists of a run and the checks between the two inputs.
#include "genome.hpp"

#include "alignments.hpp"
#include "binfolder.hpp"
#include "console.hpp"
#include "refusal.hpp"

#include <map>

namespace tessel {

namespace {

using Lengths = std::vector<std::pair<std::string, int64_t>>;

// Reads the names and lengths from one alignment file's header, in the same way for the treatment,
// the control and each replicate.
Lengths headerOf(const BinCommandLine& line, const std::string& file) {
  Lengths lengths = AlignmentReader(file, line.readOptions(line.threads)).headerChromosomes();
  // Without --sizes the treatment's header is the run's only source of names and lengths, so an
  // empty one leaves nothing to bin. With --sizes an empty header passes here; checkBothHeaders
  // still refuses the pair when just one of the two headers lists a binned chromosome.
  if (lengths.empty() && !line.sizesFile) throw Refusal::about(file, "no chromosomes in its header (no @SQ lines)");
  return lengths;
}

// Every binned chromosome has one length in both lists; without --sizes and
// --chromosomes the two headers list the same chromosomes.
void checkAgree(const ChromosomeList& chosen, const Lengths& other, const std::string& otherFile,
                bool sameNames) {
  const std::map<std::string, int64_t> lengths(other.begin(), other.end());
  const std::string files = shown(chosen.source()) + " and " + shown(otherFile);
  // Only chosen chromosomes are compared here, so a different length on one left out does not stop
  // the run.
  for (const int32_t index : chosen.chosenIndices()) {
    const Chromosome& chromosome = chosen.all()[static_cast<size_t>(index)];
    const auto found = lengths.find(chromosome.name);
    if (found == lengths.end()) {
      throw Refusal(files + ": chromosome " + shown(chromosome.name) + " is missing from " + shown(otherFile));
    }
    if (found->second != chromosome.length) {
      throw Refusal(files + ": chromosome " + shown(chromosome.name) + " is " +
                       std::to_string(chromosome.length) + " bp long in " + shown(chosen.source()) + " and " +
                       std::to_string(found->second) + " bp in " + shown(otherFile));
    }
  }
  // With --chromosomes the other file may list names the first one lacks, since they would not be
  // binned anyway.
  if (!sameNames) return;
  // The loop above finds names the other file lacks; this one goes the opposite way and finds
  // names that only the other file has.
  for (const auto& [name, length] : other) {
    if (chosen.find(name) < 0) {
      throw Refusal(files + ": chromosome " + shown(name) + " is missing from " + shown(chosen.source()));
    }
  }
}

// A header chromosome that the sizes file lists has the length given there.
void checkListedLengths(const ChromosomeList& sizes, const Lengths& header, const std::string& file) {
  for (const auto& [name, length] : header) {
    const int32_t index = sizes.find(name);
    // A header name that the sizes file does not list is passed over, not refused: the sizes file
    // decides what can be binned.
    if (index < 0) continue;
    const int64_t listed = sizes.all()[static_cast<size_t>(index)].length;
    if (listed != length) {
      throw Refusal(shown(file) + " and " + shown(sizes.source()) + ": chromosome " + shown(name) + " is " +
                       std::to_string(length) + " bp long in " + shown(file) + " and " + std::to_string(listed) +
                       " bp in " + shown(sizes.source()));
    }
  }
}

// A binned chromosome of the sizes file that one header lists, the other lists too.
void checkBothHeaders(const ChromosomeList& sizes, const Lengths& treatment, const std::string& treatmentFile,
                      const Lengths& control, const std::string& controlFile) {
  const std::map<std::string, int64_t> first(treatment.begin(), treatment.end());
  const std::map<std::string, int64_t> second(control.begin(), control.end());
  for (const int32_t index : sizes.chosenIndices()) {
    const std::string& name = sizes.all()[static_cast<size_t>(index)].name;
    // A name missing from both headers passes, as neither file then counts it alone. If the sizes
    // file lists chr1 and chrM and only the treatment's header has chrM, the run is refused with
    // the control named as the file lacking it.
    const bool inFirst = first.count(name) != 0, inSecond = second.count(name) != 0;
    if (inFirst != inSecond) {
      throw Refusal(shown(treatmentFile) + " and " + shown(controlFile) + ": chromosome " + shown(name) +
                    " is missing from " + shown(inFirst ? controlFile : treatmentFile));
    }
  }
}

// A file read beside the treatment (the control, a replicate of either) lists
// the binned chromosomes as the treatment does, with the same lengths: a
// chromosome it lacks would be counted from the treatment alone.
void checkBeside(const BinCommandLine& line, const ChromosomeList& chromosomes, const Lengths& treatment,
                 const Lengths& header, const std::string& file) {
  // With --sizes both headers are held to the listed lengths, so they agree with each other where
  // both list a chromosome; what remains to compare is which names are present. Without it the
  // list comes from the treatment's header, and checkAgree compares names and lengths directly.
  if (line.sizesFile) {
    checkListedLengths(chromosomes, header, file);
    checkBothHeaders(chromosomes, treatment, line.treatment, header, file);
  } else {
    checkAgree(chromosomes, header, file, !line.chromosomes);
  }
}

}  // namespace

namespace {

ChromosomeList chosenChromosomes(const BinCommandLine& line) {
  // Input other than alignments takes its chromosomes from the sizes file alone, so --sizes must
  // have been given by this point.
  if (line.kind != InputKind::Alignments) {
    ChromosomeList chromosomes = readSizesFile(*line.sizesFile);
    chromosomes.choose(line.chromosomes, line.binSize);
    return chromosomes;
  }
  const Lengths treatment = headerOf(line, line.treatment);
  const std::optional<Lengths> control =
      line.control ? std::optional<Lengths>(headerOf(line, *line.control)) : std::nullopt;
  ChromosomeList chromosomes = line.sizesFile ? readSizesFile(*line.sizesFile) : ChromosomeList(treatment, line.treatment);
  // The choice comes before the checks because checkAgree and checkBothHeaders walk the chosen
  // indices.
  chromosomes.choose(line.chromosomes, line.binSize);
  // The treatment is held to the sizes file once here; checkBeside does so only for the file it is
  // given.
  if (line.sizesFile) checkListedLengths(chromosomes, treatment, line.treatment);
  if (control) checkBeside(line, chromosomes, treatment, *control, *line.control);
  // Replicates of the control, too, are compared with the first treatment file, so files that all
  // agree with it also agree among themselves on the binned chromosomes.
  for (const std::vector<std::string>* files : {&line.treatmentReplicates, &line.controlReplicates})
    for (const std::string& file : *files) checkBeside(line, chromosomes, treatment, headerOf(line, file), file);
  return chromosomes;
}

}  // namespace

ChromosomeList chromosomesOfRun(const BinCommandLine& line) {
  ChromosomeList chromosomes = chosenChromosomes(line);
  // Control counts of chr1 go to chr1.control.txt, a name that another chromosome's own counts may
  // need. The test follows the choice, so leaving one of the two out with --chromosomes resolves
  // it, and it comes before any read is counted.
  if (line.controlCounts)
    if (const auto both = chromosomesOfOneFile(chromosomes))
      throw Refusal::about(chromosomes.source(),
                           "chromosomes " + shown(both->first) + " and " + shown(both->second) +
                               " would both be written as " + shown(controlCountsFileName(both->first)) +
                               " (the control's counts of one, the counts of the other): leave one out with "
                               "--chromosomes");
  return chromosomes;
}

}  // namespace tessel
