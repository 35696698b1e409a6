// The backward pass of the path sampler.
#include "sampler.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace tessel {

namespace {

// The powers of each component's multiplier modulo its modulus for the jumps
// of up to JumpTableSize draws, so that a jump costs one product a component.
constexpr uint32_t JumpTableSize = 4096;

template <int64_t Multiplier, int64_t Modulus>
constexpr std::array<int32_t, JumpTableSize> powersOf() {
  std::array<int32_t, JumpTableSize> powers{};
  int64_t power = 1;
  for (uint32_t k = 0; k < JumpTableSize; ++k, power = power * Multiplier % Modulus)
    powers[k] = static_cast<int32_t>(power);
  return powers;
}

constexpr std::array<int32_t, JumpTableSize> Powers1 = powersOf<171, 30269>();
constexpr std::array<int32_t, JumpTableSize> Powers2 = powersOf<172, 30307>();
constexpr std::array<int32_t, JumpTableSize> Powers3 = powersOf<170, 30323>();

// What advanceGeneratorBy gives, the same products and remainders.
void jumpGenerator(uint32_t k, int32_t* s1, int32_t* s2, int32_t* s3) {
  if (k >= JumpTableSize) return advanceGeneratorBy(k, s1, s2, s3);
  if (k == 0) return;
  *s1 = static_cast<int32_t>(int64_t{*s1} * Powers1[k] % 30269);
  *s2 = static_cast<int32_t>(int64_t{*s2} * Powers2[k] % 30307);
  *s3 = static_cast<int32_t>(int64_t{*s3} * Powers3[k] % 30323);
}

// Jumps over draws the way advanceGenerator steps through them.
void jump(Generator& g, uint32_t k) { jumpGenerator(k, &g.s1, &g.s2, &g.s3); }

// The draws of the bins from top down to bottom, the bin above top in state
// above; returns the state of bottom.
int32_t drawDown(const BackwardOdds& odds, double* probabilities, int32_t* states, int32_t top, int32_t bottom,
                 int32_t above, Generator& g) {
  const double* logOdds = probabilities;
  const double certainBelow = odds.given[0].certainBelow;
  int32_t state = above;
  for (int32_t i = top; i >= bottom; --i) {
    if (state == 0 && logOdds[i] < certainBelow) {
      // A stretch of certain background below a background bin: probability 0
      // and state 0 for each, and the generator jumps over their draws.
      const int32_t stretchTop = i;
      while (i > bottom && logOdds[i - 1] < certainBelow) --i;
      std::fill(probabilities + i, probabilities + stretchTop + 1, 0.0);
      std::fill(states + i, states + stretchTop + 1, 0);
      jump(g, static_cast<uint32_t>(stretchTop - i + 1));
      continue;
    }
    const double p0 = odds.given[state].probability(logOdds[i]);
    probabilities[i] = 1 - p0;
    state = drawState(p0, g);
    states[i] = state;
  }
  return state;
}

// What a block of bins makes of the state above it, found before that state is
// known: the bins' states under both possible states above agree from some bin
// on (the two paths meet), and everything below that bin is drawn at once.
struct BlockDraw {
  bool met = false;
  int32_t meetingBin = 0;    // the highest bin where both paths have the same state
  int32_t bottomState = 0;   // the state of the block's lowest bin, when met
  int32_t bottomOf[2] = {};  // the state of the lowest bin under each state above, when not met
};

BlockDraw drawBlockAhead(const BackwardOdds& odds, double* probabilities, int32_t* states, int32_t top, int32_t bottom,
                         Generator g) {
  const double* logOdds = probabilities;
  BlockDraw block;
  int32_t x[2] = {0, 1};
  for (int32_t i = top; i >= bottom; --i) {
    const double p00 = odds.given[x[0]].probability(logOdds[i]);
    const double p01 = odds.given[x[1]].probability(logOdds[i]);
    // One draw under both states above: the same uniform number for each.
    Generator same = g;
    x[0] = drawState(p00, g);
    x[1] = drawState(p01, same);
    if (x[0] == x[1]) {
      block.met = true;
      block.meetingBin = i;
      block.bottomState = i > bottom ? drawDown(odds, probabilities, states, i - 1, bottom, x[0], g) : x[0];
      return block;
    }
  }
  block.bottomOf[0] = x[0];
  block.bottomOf[1] = x[1];
  return block;
}

}  // namespace

void sampleBackward(const TransitionTable& T, PathArrays& path, int32_t* s1, int32_t* s2, int32_t* s3,
                    SamplerThreads work) {
  const int32_t L = path.size();
  int32_t* states = path.states.data();
  double* probabilities = path.probabilities.data();
  const BackwardOdds odds(T);
  Generator g{*s1, *s2, *s3};
  // The last bin, from the odds of no next bin.
  const double p0 = odds.last.probability(probabilities[L - 1]);
  probabilities[L - 1] = 1 - p0;
  const int32_t lastState = drawState(p0, g);
  states[L - 1] = lastState;

  const int32_t bins = L - 1;  // the bins below the last
  const int64_t parts = work.threads > 1 ? std::min<int64_t>(int64_t{work.threads} * 4, bins / std::max(work.leastBins, 1)) : 1;
  if (parts <= 1) {
    if (bins > 0) drawDown(odds, probabilities, states, L - 2, 0, lastState, g);
    *s1 = g.s1, *s2 = g.s2, *s3 = g.s3;
    return;
  }
  // Blocks side by side, each from its own point of the generator's sequence
  // (bin i takes draw L - 1 - i after the last bin's): first each block as far
  // as it can go without the state above it, then, once the states between the
  // blocks are known from the top down, the bins above where its paths met.
  const auto topOf = [&](int64_t p) { return static_cast<int32_t>(int64_t{bins} * (p + 1) / parts) - 1; };
  const auto bottomOf = [&](int64_t p) { return static_cast<int32_t>(int64_t{bins} * p / parts); };
  const auto generatorAt = [&](int32_t top) {
    Generator at = g;
    jump(at, static_cast<uint32_t>(L - 2 - top));
    return at;
  };
  std::vector<BlockDraw> blocks(static_cast<size_t>(parts));
  forEachPart(work.threads, parts, [&](int64_t p) {
    const int32_t top = topOf(p), bottom = bottomOf(p);
    if (top >= bottom) blocks[static_cast<size_t>(p)] = drawBlockAhead(odds, probabilities, states, top, bottom, generatorAt(top));
  });
  std::vector<int32_t> aboveOf(static_cast<size_t>(parts));
  int32_t above = lastState;
  for (int64_t p = parts - 1; p >= 0; --p) {
    aboveOf[static_cast<size_t>(p)] = above;
    const BlockDraw& block = blocks[static_cast<size_t>(p)];
    if (topOf(p) >= bottomOf(p)) above = block.met ? block.bottomState : block.bottomOf[above];
  }
  forEachPart(work.threads, parts, [&](int64_t p) {
    const int32_t top = topOf(p), bottom = bottomOf(p);
    if (top < bottom) return;
    const BlockDraw& block = blocks[static_cast<size_t>(p)];
    Generator at = generatorAt(top);
    drawDown(odds, probabilities, states, top, block.met ? block.meetingBin : bottom, aboveOf[static_cast<size_t>(p)], at);
  });
  // The generator as one pass leaves it: after every draw.
  jump(g, static_cast<uint32_t>(bins));
  *s1 = g.s1, *s2 = g.s2, *s3 = g.s3;
}

}  // namespace tessel
