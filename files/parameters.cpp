// Parameter file reader and writer.
#include "parameters.hpp"

#include "console.hpp"
#include "inputfile.hpp"
#include "lines.hpp"
#include "refusal.hpp"
#include "wholefile.hpp"

#include <new>
#include <sstream>

namespace tessel {

// Stream extraction skips leading blanks and stops at the first character that can't continue the
// number, so a line such as "0.25 some meaning" gives 0.25 and the rest is ignored.
std::optional<double> leadingNumber(std::string_view line) {
  std::istringstream in{std::string(line)};
  double value;
  if (in >> value) return value;
  return std::nullopt;
}

ParameterList readParameters(const std::string& name, int k) {
  const std::string cannotRead = "Error opening input parameter file" + shown(name);
  InputFile file;
  if (!file.open(name)) throw file.cannotOpen(name, cannotRead);

  ParameterList values;
  bool firstLineMissing = false;
  LinesEnd end;
  try {
    values.reserve(static_cast<size_t>(k));
    const auto readChunk = [&file](char* buffer, size_t size) { return file.read(buffer, size); };
    end = forEachLineOf(readChunk, [&](std::string_view line) {
      std::optional<double> value = leadingNumber(line);
      if (value) {
        values.push_back(*value);
      } else if (values.empty()) {
        // A flag and an early stop instead of a throw here: the outcome is judged after the loop,
        // where a read error takes precedence.
        firstLineMissing = true;
        return false;
      } else {
        // With k = 3 and the lines "0.5", "x", "0.2" the result is 0.5, 0.5, 0.2.
        values.push_back(values.back());
      }
      // False ends the reading once k values are held, so later lines are never parsed.
      return static_cast<int>(values.size()) < k;
    }, 4096);
  } catch (const std::bad_alloc&) {
    throw Refusal("Unable to allocate memory for the lines of parameter file " + shown(name));
  }
  if (end == LinesEnd::ReadError) throw file.failure(name, cannotRead);
  // The empty list covers a file without any line, where the callback never ran; past this check
  // back() has a value to repeat.
  if (firstLineMissing || values.empty())
    throw Refusal("No number on line 1 of parameter file " + shown(name)).inToolForm(Refusal::atLine(name, 1, "no number"));
  while (static_cast<int>(values.size()) < k) values.push_back(values.back());
  return values;
}

void writeParameterFile(const std::string& name, const std::vector<ParameterLine>& lines) {
  // The whole text is built before the file is opened.
  std::string text;
  for (const ParameterLine& line : lines) text += exactText(line.value) + " " + line.meaning + "\n";
  WholeFile file(name);
  file.write(text);
  file.commit();
}

}  // namespace tessel
