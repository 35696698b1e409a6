// The posterior error of a region's P, which the broadPeak carries in its
// pValue column.
#pragma once

namespace tessel {

// Where 1 - P is 0 (P exactly 1) the pValue column holds this.
inline constexpr double PosteriorErrorCap = 300.0;

// -log10(1 - P), at most PosteriorErrorCap.
double posteriorError(double probability);

}  // namespace tessel
