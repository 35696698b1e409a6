// The files tesselregions reads (result, region and sizes files): every line
// checked in order, the whole file or nothing, each read as every input file
// is (gzip, a byte-order mark, other compressors refused).
#pragma once

#include "console.hpp"
#include "inputfile.hpp"
#include "lines.hpp"
#include "refusal.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// Hands every line to checkLine, which returns what is wrong with it or
// nullptr. Throws "Error opening <kind> file <name>" for a file that cannot be
// read, and "Malformed line <n> of <kind> file <name>: <problem>" for the first
// line checkLine refuses.
template <class CheckLine>
void readCheckedLines(const std::string& name, std::string_view kind, CheckLine&& checkLine) {
  const std::string cannotRead = "Error opening " + std::string(kind) + " file " + shown(name);
  InputFile file;
  if (!file.open(name)) throw Refusal(cannotRead);
  int64_t lineNumber = 0;
  const char* problem = nullptr;
  const auto readChunk = [&file](char* buffer, size_t size) { return file.read(buffer, size); };
  const LinesEnd end = forEachLineOf(readChunk, [&](std::string_view line) {
    ++lineNumber;
    problem = checkLine(line);
    return problem == nullptr;
  });
  if (end == LinesEnd::ReadError) throw file.failure(name, cannotRead);
  if (problem != nullptr)
    throw Refusal("Malformed line " + formatNumber(lineNumber) + " of " + std::string(kind) + " file " + shown(name) +
                  ": " + problem);
}

}  // namespace tessel
