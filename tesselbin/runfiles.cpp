// The run's files against each other.
#include "runfiles.hpp"

#include "console.hpp"
#include "outputfolder.hpp"
#include "refusal.hpp"
#include "runfileset.hpp"

#include <vector>

namespace tessel {

namespace {

// Each file with its role as the refusals name it: "the treatment", "--bigwig".
using Files = std::vector<RunFileSet::File>;

// The files whose reads are counted, the treatment first. checkFilesOfRun() refuses repeats among
// these alone.
Files countedFiles(const BinCommandLine& line) {
  Files files{{line.treatment, "the treatment"}};
  for (const std::string& file : line.treatmentReplicates) files.push_back({file, "--replicates"});
  if (line.control) files.push_back({*line.control, "the control"});
  for (const std::string& file : line.controlReplicates) files.push_back({file, "--control-replicates"});
  return files;
}

// Must begin with exactly the counted files, in the same order: checkFilesOfRun() skips that many
// entries to reach the others.
Files inputFiles(const BinCommandLine& line) {
  Files files = countedFiles(line);
  if (line.excludeFile) files.push_back({*line.excludeFile, "--exclude"});
  if (line.sizesFile) files.push_back({*line.sizesFile, "--sizes"});
  if (line.reference) files.push_back({*line.reference, "--reference"});
  return files;
}

// The folder goes in without trailing slashes, the name it is also checked under for files lying
// inside it. An empty name means no folder is written.
Files outputFiles(const BinCommandLine& line) {
  Files files;
  if (!line.outputFolder.empty()) files.push_back({outputFolderName(line.outputFolder), "-o"});
  if (line.signalBigWig) files.push_back({*line.signalBigWig, "--bigwig"});
  if (line.enrichmentBigWig) files.push_back({*line.enrichmentBigWig, "--enrichment-bigwig"});
  return files;
}

}  // namespace

void checkFilesOfRun(const BinCommandLine& line) {
  RunFileSet files;
  const auto named = [](const RunFileSet::File& file) { return file.role + " " + shown(file.name); };
  const Files counted = countedFiles(line);
  // Each file is entered as it is checked, so it is compared with those before it: a replicate
  // that is also the treatment is refused at the replicate.
  for (const RunFileSet::File& file : counted)
    if (const std::optional<RunFileSet::File> earlier = files.input(file))
      throw Refusal(named(file) + " is " + named(*earlier) + ": each file is counted once");
  const Files inputs = inputFiles(line);
  // The other inputs are entered with the answer ignored, so a repeat among them is not refused,
  // but an output can still clash with them. With a treatment and two replicates, k starts at 3.
  for (size_t k = counted.size(); k < inputs.size(); ++k) files.input(inputs[k]);
  const Files outputs = outputFiles(line);
  // Outputs come after all the inputs are entered, and one by one, so each is held against every
  // input and the outputs before it.
  for (const RunFileSet::File& output : outputs)
    if (const std::optional<RunFileSet::Clash> clash = files.output(output))
      throw Refusal(clash->otherIsInput
                        ? named(clash->output) + " is " + named(clash->other) + ": an output cannot replace an input"
                        : named(clash->output) + " and " + named(clash->other) + " are one file: each output needs its own");
  if (line.outputFolder.empty()) return;
  // Inputs are looked at too, since replacing the folder would take them away with it. The "-o"
  // entry is the folder itself and is passed over.
  for (const Files* list : {&inputs, &outputs})
    for (const RunFileSet::File& file : *list)
      if (file.role != "-o" && files.liesIn(file.name, outputFolderName(line.outputFolder)))
        throw Refusal(named(file) + " lies in the output folder " + shown(line.outputFolder) +
                      ", which the run replaces whole");
}

}  // namespace tessel
