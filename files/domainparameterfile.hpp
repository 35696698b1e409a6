// The parameter file of the domain model: one named value a line, each
// followed by a comment that says what it is, so the file tells its own
// meaning. tesselfit writes it; tesseldomain and tesselfit --initial read it.
//
//   # comment lines and blank lines are skipped
//   name<blanks>value[<blanks># what it is]
//
// The names (the table in domainparameterfile.cpp) are those every file
// holds, then either the two-state chain's or those of the model with
// correlated noise: a value of the noise model makes the file that model's,
// and a value of the two-state chain beside it is refused. Every name of the
// file's model must be given once; an unknown name, a value that is no number
// or outside its domain, and a name given twice are refused with the file and
// line. Numbers are written with seventeen significant digits.
#pragma once

#include "domainparameters.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel {

// The text of a parameter file.
std::string domainParameterText(const DomainParameters& parameters);

// Parses the text of the named file; throws the tools' refusal
// "<file>:<line>: <what>" or "<file>: <what>".
DomainParameters parseDomainParameters(std::string_view text, const std::string& file);

// Reads the file; throws the refusal of a file that cannot be read or parsed.
DomainParameters readDomainParameterFile(const std::string& name);
// The same with the names in the order the file gives them, or nothing for a
// file that names no domain model (no line "model domain": the file of
// another model).
struct DomainParameterFile {
  DomainParameters parameters;
  std::vector<std::string> names;
};
std::optional<DomainParameterFile> readIfDomainParameterFile(const std::string& name);

// Writes the file whole: a failure leaves an earlier file as it was. Throws
// "<name>: cannot be written (<reason>)".
void writeDomainParameterFile(const std::string& name, const DomainParameters& parameters);

// Every named value in the order of the file tesselfit writes, each value as
// the file holds it.
std::vector<std::pair<std::string, std::string>> domainNamedValues(const DomainParameters& parameters);

}  // namespace tessel
