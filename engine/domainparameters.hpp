// The parameter file of the domain model: one named value a line, each
// followed by a comment that says what it is, so the file tells its own
// meaning. tesselfit writes it; tesseldomain and tesselfit --initial read it.
//
//   # comment lines and blank lines are skipped
//   name<blanks>value[<blanks># what it is]
//
// Every name below must be given once; an unknown name, a value that is no
// number or outside its domain, and a name given twice are refused with the
// file and line.
#pragma once

#include "backgroundlevel.hpp"
#include "domainmodel.hpp"
#include "transition.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

struct DomainParameters {
  int32_t binSize = 200;
  LevelSource source = LevelSource::Control;
  // Window widths in positions.
  int64_t smallWindow = 1000;
  int64_t largeWindow = 10000;
  int64_t block = 10000;
  int64_t medianWindow = 1000000;
  double levelFloor = 0.1;  // reads a bin of the level's source
  DomainRates rates;
  double enter = 1e-4;
  double stay = 0.99;

  LevelWindows windows() const;
  // The chain: bin 0 background, then the enter and stay probabilities.
  TransitionTable transitions() const;
};

// The text of a parameter file.
std::string domainParameterText(const DomainParameters& parameters);

// Parses the text of the named file; throws the tools' refusal
// "<file>:<line>: <what>" or "<file>: <what>".
DomainParameters parseDomainParameters(std::string_view text, const std::string& file);

}  // namespace tessel
