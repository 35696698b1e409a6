// The run's files against each other.
#include "runfiles.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "runfileset.hpp"

#include <filesystem>
#include <vector>

namespace tessel {

namespace {

struct NamedFile {
  std::string role;  // as the refusal names it: "the treatment", "--bigwig"
  std::string name;
};

std::vector<NamedFile> countedFiles(const BinCommandLine& line) {
  std::vector<NamedFile> files{{"the treatment", line.treatment}};
  for (const std::string& file : line.treatmentReplicates) files.push_back({"--replicates", file});
  if (line.control) files.push_back({"the control", *line.control});
  for (const std::string& file : line.controlReplicates) files.push_back({"--control-replicates", file});
  return files;
}

std::vector<NamedFile> inputFiles(const BinCommandLine& line) {
  std::vector<NamedFile> files = countedFiles(line);
  if (line.excludeFile) files.push_back({"--exclude", *line.excludeFile});
  if (line.sizesFile) files.push_back({"--sizes", *line.sizesFile});
  if (line.reference) files.push_back({"--reference", *line.reference});
  return files;
}

// The folder's name as OutputFolder takes it, without trailing slashes.
std::string folderName(std::string folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return folder;
}

std::vector<NamedFile> outputFiles(const BinCommandLine& line) {
  std::vector<NamedFile> files;
  if (!line.outputFolder.empty()) files.push_back({"-o", folderName(line.outputFolder)});
  if (line.signalBigWig) files.push_back({"--bigwig", *line.signalBigWig});
  if (line.enrichmentBigWig) files.push_back({"--enrichment-bigwig", *line.enrichmentBigWig});
  return files;
}

}  // namespace

void checkFilesOfRun(const BinCommandLine& line) {
  RunFileSet files;
  const auto as = [](const NamedFile& file) { return RunFileSet::File{file.name, file.role}; };
  const auto named = [](const RunFileSet::File& file) { return file.role + " " + shown(file.name); };
  const std::vector<NamedFile> counted = countedFiles(line);
  for (const NamedFile& file : counted)
    if (const std::optional<RunFileSet::File> earlier = files.input(as(file)))
      throw Refusal(named(as(file)) + " is " + named(*earlier) + ": each file is counted once");
  const std::vector<NamedFile> inputs = inputFiles(line);
  for (size_t k = counted.size(); k < inputs.size(); ++k) files.input(as(inputs[k]));
  const std::vector<NamedFile> outputs = outputFiles(line);
  for (const NamedFile& output : outputs)
    if (const std::optional<RunFileSet::Clash> clash = files.output(as(output)))
      throw Refusal(clash->otherIsInput
                        ? named(clash->output) + " is " + named(clash->other) + ": an output cannot replace an input"
                        : named(clash->output) + " and " + named(clash->other) + " are one file: each output needs its own");
  if (line.outputFolder.empty()) return;
  for (const std::vector<NamedFile>* list : {&inputs, &outputs})
    for (const NamedFile& file : *list)
      if (file.role != "-o" && files.liesIn(file.name, folderName(line.outputFolder)))
        throw Refusal(named(as(file)) + " lies in the output folder " + shown(line.outputFolder) +
                      ", which the run replaces whole");
}

}  // namespace tessel
