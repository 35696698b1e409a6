// The factor-by-factor steps of the chain of many states.
#include "chainsteps.hpp"

#include <cmath>
#include <limits>

namespace tessel {

namespace {

// out[o][j][i] = sum over k of in[o][k][i] m[k][j], k ascending, for the
// digit of n values and stride s within outer blocks. The inner loops run
// over independent entries, so every entry keeps its order of summation;
// N, when not 0, is n known to the compiler, which then unrolls and
// vectorises the loops of the common small factors fully.
template <int N>
void alongOf(const double* __restrict in, double* __restrict out, const double* __restrict m, int runtimeN, int s,
             int outer) {
  const int n = N > 0 ? N : runtimeN;
  const int block = n * s;
  for (int o = 0; o < outer; ++o) {
    // State (o * n + k) * s + i has digit k in this factor, so a and b address one outer block, in
    // which the n values of the digit lie s entries apart.
    const double* a = in + o * block;
    double* b = out + o * block;
    // With stride 1 the loop over i would have a single pass, so the inner loop runs over j
    // instead, along contiguous entries of b and of a row of m. The order of summation over k is
    // the same as below.
    if (s == 1) {
      // The term k = 0 assigns and the later ones add, so out needs no clearing and its old
      // contents don't matter. As out is written while in is still read, the two must not overlap.
      for (int j = 0; j < n; ++j) b[j] = a[0] * m[j];
      for (int k = 1; k < n; ++k) {
        const double ak = a[k];
        const double* row = m + k * n;
        for (int j = 0; j < n; ++j) b[j] += ak * row[j];
      }
      continue;
    }
    for (int j = 0; j < n; ++j) {
      const double t = m[j];
      double* bj = b + j * s;
      for (int i = 0; i < s; ++i) bj[i] = a[i] * t;
    }
    for (int k = 1; k < n; ++k) {
      const double* ak = a + k * s;
      for (int j = 0; j < n; ++j) {
        const double t = m[k * n + j];
        double* bj = b + j * s;
        for (int i = 0; i < s; ++i) bj[i] += ak[i] * t;
      }
    }
  }
}

// The sizes named here get a loop of fixed length; any other passes N = 0 and runs on n itself.
// The sums and their order are the same either way, so a case may be added or dropped without
// changing what is computed.
void along(const double* in, double* out, const double* m, int n, int s, int outer) {
  switch (n) {
    case 2: return alongOf<2>(in, out, m, n, s, outer);
    case 3: return alongOf<3>(in, out, m, n, s, outer);
    case 4: return alongOf<4>(in, out, m, n, s, outer);
    case 7: return alongOf<7>(in, out, m, n, s, outer);
    case 8: return alongOf<8>(in, out, m, n, s, outer);
    default: return alongOf<0>(in, out, m, n, s, outer);
  }
}

// The max-plus form of along, with the k taken (the lowest of equal sums:
// a later k replaces it only when strictly larger) and the full predecessor
// it carries: from_out[o][j][i] = from_in[o][k][i]. Over the few states of a
// common factor, both selections are made without a branch (which
// predecessor wins is data, and a mispredicted branch costs more); over many,
// a branch that is mostly not taken lets the comparisons run ahead.
template <int N>
void alongMaxOf(const double* in, double* out, const uint8_t* fromIn, uint8_t* fromOut, const double* logM,
                int runtimeN, int s, int outer) {
  const int n = N > 0 ? N : runtimeN;
  const int block = n * s;
  for (int o = 0; o < outer; ++o)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < s; ++i) {
        // The entry of digit 0; the others of the same group follow at steps of s. With n = 3, s =
        // 2, o = 1 and i = 1, base is 7, and entries 7, 9 and 11 compete for each of the results
        // 7, 9 and 11.
        const int base = o * block + i;
        // Starting from k = 0 rather than from minus infinity leaves taken a valid digit even when
        // every sum is minus infinity.
        double best = in[base] + logM[j];
        int taken = 0;
        for (int k = 1; k < n; ++k) {
          const double c = in[base + k * s] + logM[k * n + j];
          if constexpr (N > 0) {
            // taken must be chosen before best is updated, since both compare c with the old best.
            taken = c > best ? k : taken;
            best = best < c ? c : best;
          } else if (c > best) {
            best = c, taken = k;
          }
        }
        out[base + j * s] = best;
        // fromIn already names a full state of the bin before, so copying the winner's entry
        // composes this factor's choice with those of the factors handled earlier.
        fromOut[base + j * s] = fromIn[base + taken * s];
      }
}

void alongMax(const double* in, double* out, const uint8_t* fromIn, uint8_t* fromOut, const double* logM, int n, int s,
              int outer) {
  switch (n) {
    case 2: return alongMaxOf<2>(in, out, fromIn, fromOut, logM, n, s, outer);
    case 4: return alongMaxOf<4>(in, out, fromIn, fromOut, logM, n, s, outer);
    case 7: return alongMaxOf<7>(in, out, fromIn, fromOut, logM, n, s, outer);
    case 8: return alongMaxOf<8>(in, out, fromIn, fromOut, logM, n, s, outer);
    default: return alongMaxOf<0>(in, out, fromIn, fromOut, logM, n, s, outer);
  }
}

template <int N>
void pairsOf(const double* __restrict alpha, const double* __restrict v, double* __restrict out, int runtimeN, int s,
             int outer) {
  const int n = N > 0 ? N : runtimeN;
  const int block = n * s;
  for (int k = 0; k < n * n; ++k) out[k] = 0;
  // Here the sums build up in out across the outer blocks, which is why it was cleared first; the
  // general case below collects each sum in m and stores it once. Both add the terms by ascending
  // o.
  if (s == 1) {
    for (int o = 0; o < outer; ++o) {
      const double* a = alpha + o * block;
      const double* w = v + o * block;
      for (int x = 0; x < n; ++x) {
        const double ax = a[x];
        double* row = out + x * n;
        for (int y = 0; y < n; ++y) row[y] += ax * w[y];
      }
    }
    return;
  }
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) {
      double m = 0;
      for (int o = 0; o < outer; ++o) {
        const double* a = alpha + o * block + x * s;
        const double* w = v + o * block + y * s;
        for (int i = 0; i < s; ++i) m += a[i] * w[i];
      }
      out[x * n + y] = m;
    }
}

}  // namespace

ChainSteps::ChainSteps(const StateChain& chain) : states_(chain.states()) {
  for (int f = 0; f < chain.factorCount(); ++f) {
    const FactorChain& source = chain.factor(f);
    Factor factor;
    factor.states = source.states;
    factor.stride = chain.stride(f);
    // The number of blocks the factor's digit repeats over: of 12 states, a factor of 3 states has
    // 4 outer blocks at stride 1 and 1 at stride 4.
    factor.outer = states_ / (factor.states * factor.stride);
    factor.t = source.transitions;
    const size_t n = static_cast<size_t>(factor.states);
    // With the matrix transposed, along sums over the destination instead of the source, so the
    // backward steps share the forward kernel.
    factor.tTransposed.resize(n * n);
    factor.logT.resize(n * n);
    for (size_t from = 0; from < n; ++from)
      for (size_t to = 0; to < n; ++to) {
        factor.tTransposed[to * n + from] = factor.t[from * n + to];
        // A transition of probability 0 becomes minus infinity, which can never beat a finite sum
        // in alongMax.
        factor.logT[from * n + to] = std::log(factor.t[from * n + to]);
      }
    factors_.push_back(std::move(factor));
  }
  const size_t K = static_cast<size_t>(states_);
  // Every entry starts at 1 because each factor multiplies its own transition into it. The table
  // takes K * K values, one contiguous column for each destination state.
  columns_.assign(K * K, 1.0);
  for (size_t to = 0; to < K; ++to) {
    double* column = columns_.data() + to * K;
    for (const Factor& factor : factors_) {
      // The digit of the destination in this factor: state 9 at stride 4 with 3 states gives 9 / 4
      // % 3 = 2.
      const int toDigit = static_cast<int>(to) / factor.stride % factor.states;
      for (int o = 0; o < factor.outer; ++o)
        for (int a = 0; a < factor.states; ++a)
          for (int i = 0; i < factor.stride; ++i)
            column[(o * factor.states + a) * factor.stride + i] *= factor.t[static_cast<size_t>(a * factor.states + toDigit)];
    }
  }
}

void ChainSteps::forward(const double* in, double* out) const {
  const size_t F = factors_.size();
  if (F == 1) {
    const Factor& f = factors_[0];
    along(in, out, f.t.data(), f.states, f.stride, f.outer);
    return;
  }
  // along can't work in place, so the steps between alternate two buffers: three factors go from
  // in to scratch[0], to scratch[1], to out.
  StateValues scratch[2];
  const double* from = in;
  for (size_t g = 0; g < F; ++g) {
    const Factor& f = factors_[g];
    double* to = g + 1 == F ? out : scratch[g % 2].data();
    along(from, to, f.t.data(), f.states, f.stride, f.outer);
    from = to;
  }
}

void ChainSteps::backward(const double* in, double* out, double* beforeFirst) const {
  const size_t F = factors_.size();
  StateValues scratch[2];
  const double* from = in;
  for (size_t g = F; g-- > 0;) {
    // Taken before factor 0 is applied, this is what backwardExcept(0, ...) would compute from the
    // same in, at the cost of a copy instead of another pass.
    if (g == 0 && beforeFirst != nullptr) {
      for (int x = 0; x < states_; ++x) beforeFirst[x] = from[x];
    }
    const Factor& f = factors_[g];
    double* to = g == 0 ? out : scratch[g % 2].data();
    along(from, to, f.tTransposed.data(), f.states, f.stride, f.outer);
    from = to;
  }
}

void ChainSteps::backwardExcept(int except, const double* in, double* out) const {
  StateValues scratch[2];
  const double* from = in;
  int applied = 0;
  const int others = factorCount() - 1;
  for (int g = factorCount(); g-- > 0;) {
    if (g == except) continue;
    const Factor& f = factors_[static_cast<size_t>(g)];
    // applied, not g, picks the buffer, so the source and target differ even where the skipped
    // factor leaves a gap in g. With three factors and except = 1, factor 2 writes scratch[1] and
    // factor 0 writes out.
    double* to = ++applied == others ? out : scratch[applied % 2].data();
    along(from, to, f.tTransposed.data(), f.states, f.stride, f.outer);
    from = to;
  }
  // With a single factor the loop applies nothing and leaves out unwritten, so the step is the
  // identity.
  if (others == 0)
    for (int x = 0; x < states_; ++x) out[x] = in[x];
}

void ChainSteps::pairProducts(int f, const double* alpha, const double* v, double* out) const {
  const Factor& factor = factors_[static_cast<size_t>(f)];
  switch (factor.states) {
    case 2: return pairsOf<2>(alpha, v, out, 2, factor.stride, factor.outer);
    case 4: return pairsOf<4>(alpha, v, out, 4, factor.stride, factor.outer);
    case 7: return pairsOf<7>(alpha, v, out, 7, factor.stride, factor.outer);
    case 8: return pairsOf<8>(alpha, v, out, 8, factor.stride, factor.outer);
    default: return pairsOf<0>(alpha, v, out, factor.states, factor.stride, factor.outer);
  }
}

void ChainSteps::forwardMax(const double* in, double* out, uint8_t* from) const {
  StateValues values[2];
  uint8_t carried[2][MostChainStates];
  // Before any factor is maximised each state is its own predecessor. The first step reads this
  // from carried[1] and writes carried[0], so the identity is overwritten only after its use.
  // State numbers must fit in a byte.
  for (int x = 0; x < states_; ++x) carried[1][x] = static_cast<uint8_t>(x);
  const double* source = in;
  const uint8_t* sourceFrom = carried[1];
  const size_t F = factors_.size();
  for (size_t step = 0; step < F; ++step) {
    const Factor& f = factors_[F - 1 - step];
    const bool last = step + 1 == F;
    double* to = last ? out : values[step % 2].data();
    uint8_t* toFrom = last ? from : carried[step % 2];
    alongMax(source, to, sourceFrom, toFrom, f.logT.data(), f.states, f.stride, f.outer);
    source = to;
    sourceFrom = toFrom;
  }
}

}  // namespace tessel
