// The backward pass of the path sampler.
#include "sampler.hpp"

namespace tessel {

void sampleBackward(const TransitionTable& T, PathArrays& path, int32_t* s1, int32_t* s2, int32_t* s3) {
  const int32_t L = path.size();
  int32_t* states = path.states.data();
  double* probabilities = path.probabilities.data();
  const double* logOdds = probabilities;
  const BackgroundOdds last(1.0, 0.0);
  const BackgroundOdds given[2] = {BackgroundOdds(T.t[1][0] / T.t[0][0], T.logT[1][0] - T.logT[0][0]),
                                   BackgroundOdds(T.t[1][1] / T.t[0][1], T.logT[1][1] - T.logT[0][1])};
  const BackgroundOdds* odds = &last;
  for (int32_t i = L - 1; i >= 0; --i) {
    if (odds == &given[0] && logOdds[i] < given[0].certainBelow) {
      // A stretch of certain background below a background bin: probability 0
      // and state 0 for each, and the generator jumps over their draws.
      const int32_t top = i;
      while (i > 0 && logOdds[i - 1] < given[0].certainBelow) --i;
      std::fill(probabilities + i, probabilities + top + 1, 0.0);
      std::fill(states + i, states + top + 1, 0);
      advanceGeneratorBy(static_cast<uint32_t>(top - i + 1), s1, s2, s3);
      continue;
    }
    const double p0 = odds->probability(logOdds[i]);
    probabilities[i] = 1 - p0;
    advanceGenerator(s1, s2, s3);
    // Every draw lies in [0, 1], so a certain background needs no uniform number.
    const int32_t state = p0 == 1.0 || p0 >= uniformOf(*s1, *s2, *s3) ? 0 : 1;
    states[i] = state;
    odds = &given[state];
  }
}

}  // namespace tessel
