// The values of the domain model (its parameter file is
// files/domainparameterfile), and what follows from them: the level's windows
// in bins, the chain, and the enrichments and domain length they describe.
#pragma once

#include "backgroundlevel.hpp"
#include "domainmodel.hpp"
#include "noisedomainmodel.hpp"
#include "transition.hpp"

#include <cstdint>
#include <optional>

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
  // The two-state chain and its foreground's two parts (rates' scales and
  // share), or, where noise holds values, the chain of domain and noise
  // states (backgroundScale and size of rates kept, enter and stay unused).
  double enter = 1e-4;
  double stay = 0.99;
  std::optional<NoiseDomainRates> noise;

  LevelWindows windows() const;
  // The chain: bin 0 background, then the enter and stay probabilities.
  TransitionTable transitions() const;

  // The foreground's two parts over the background: their scales' ratios.
  double enrichment() const { return rates.foregroundScale / rates.backgroundScale; }
  double weakEnrichment() const { return rates.weakScale / rates.backgroundScale; }
  // A domain's mean length in positions: a bin, over the chance of leaving.
  double meanDomainLength() const { return static_cast<double>(binSize) / (1 - stay); }
};

}  // namespace tessel
