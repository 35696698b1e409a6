// The run's files against each other.
#include "runfiles.hpp"

#include "console.hpp"
#include "refusal.hpp"
#include "takenfile.hpp"

#include <filesystem>
#include <vector>

namespace tessel {

namespace {

struct NamedFile {
  std::string role;  // as the refusal names it: "the treatment", "--bigwig"
  std::string name;
};

std::string named(const NamedFile& file) { return file.role + " " + shown(file.name); }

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

// Whether the file lies in the folder or in a folder below it.
bool liesIn(const std::string& file, const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
  if (error) return false;
  while (path.has_relative_path()) {
    path = path.parent_path();
    if (sameFile(path.string(), folder)) return true;
  }
  return false;
}

}  // namespace

void checkFilesOfRun(const BinCommandLine& line) {
  const std::vector<NamedFile> counted = countedFiles(line);
  for (size_t i = 0; i < counted.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (sameFile(counted[j].name, counted[i].name))
        throw Refusal(named(counted[i]) + " is " + named(counted[j]) + ": each file is counted once");
  const std::vector<NamedFile> outputs = outputFiles(line);
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (sameFile(outputs[j].name, outputs[i].name))
        throw Refusal(named(outputs[i]) + " and " + named(outputs[j]) + " are one file: each output needs its own");
  const std::vector<NamedFile> inputs = inputFiles(line);
  for (const NamedFile& output : outputs)
    for (const NamedFile& input : inputs)
      if (sameFile(output.name, input.name))
        throw Refusal(named(output) + " is " + named(input) + ": an output cannot replace an input");
  if (line.outputFolder.empty()) return;
  for (const std::vector<NamedFile>* files : {&inputs, &outputs})
    for (const NamedFile& file : *files)
      if (file.role != "-o" && liesIn(file.name, folderName(line.outputFolder)))
        throw Refusal(named(file) + " lies in the output folder " + shown(line.outputFolder) +
                      ", which the run replaces whole");
}

}  // namespace tessel
