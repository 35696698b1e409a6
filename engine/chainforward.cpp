// The checkpointed forward pass of the chain of many states.
#include "chainforward.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tessel {

namespace {

// The logarithm of a product of positive factors, kept as a mantissa and a
// binary exponent and taken apart only when the mantissa leaves [2^-500,
// 2^500], so that no bin pays for a logarithm.
class LogProduct {
 public:
  // Two numbers within [2^-500, 2^500] have a product within [2^-1000, 2^1000], which a double
  // holds without overflow or underflow. That is why a factor beyond the range is split before the
  // multiplication and the mantissa is tested again after it. A first factor of 2^-600 becomes 0.5
  // with exponent -599, leaving the mantissa at 0.5.
  void multiply(double factor) {
    int binaryExponent;
    if (factor < 0x1p-500 || factor > 0x1p500) {
      factor = std::frexp(factor, &binaryExponent);
      exponent_ += binaryExponent;
    }
    mantissa_ *= factor;
    if (mantissa_ < 0x1p-500 || mantissa_ > 0x1p500) {
      mantissa_ = std::frexp(mantissa_, &binaryExponent);
      exponent_ += binaryExponent;
    }
  }
  double logarithm() const { return std::log(mantissa_) + static_cast<double>(exponent_) * std::log(2.0); }

 private:
  double mantissa_ = 1.0;
  int64_t exponent_ = 0;
};

// alpha = prediction x weights over their sum, in state order; returns the sum.
double weigh(const double* prediction, const double* weights, double* alpha, int K) {
  double sum = 0;
  for (int x = 0; x < K; ++x) {
    alpha[x] = prediction[x] * weights[x];
    sum += alpha[x];
  }
  // The sum is not tested here. The first pass tests what is returned before it uses alpha, and a
  // recomputed block holds only bins that passed that test.
  divideBySum(alpha, alpha, K, sum);
  return sum;
}

}  // namespace

void checkClasses(std::span<const int32_t> classes, const StateChain& chain, const ClassEmissions& emissions) {
  // The state counts must agree because the passes read as many weights from a class's row as the
  // chain has states.
  if (emissions.states() != chain.states())
    throw std::invalid_argument("the class table has " + std::to_string(emissions.states()) + " states for a chain of " +
                                std::to_string(chain.states()));
  const int32_t count = emissions.classCount();
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i] < 0 || classes[i] >= count)
      throw std::invalid_argument("bin " + std::to_string(i) + " has class " + std::to_string(classes[i]) +
                                  ", not one of the table's " + std::to_string(count));
}

void requirePathBins(size_t states, size_t bins) {
  if (states < bins)
    throw std::invalid_argument("the path has " + std::to_string(states) + " bins for " + std::to_string(bins));
}

void requireSetArrayBins(size_t values, size_t bins) {
  if (values < bins)
    throw std::invalid_argument("a state set's array has " + std::to_string(values) + " values for " +
                                std::to_string(bins) + " bins");
}

void requireCheckpointBins(int32_t checkpointBins) {
  if (checkpointBins < 1) throw std::invalid_argument("checkpoints every " + std::to_string(checkpointBins) + " bins");
}

void impossibleBin(int64_t bin, int32_t classIndex) {
  throw std::domain_error("bin " + std::to_string(bin) + " of class " + std::to_string(classIndex) +
                          " has probability 0: its class rules out every state the chain can be in there");
}

ForwardBlocks::ForwardBlocks(const StateChain& chain, const ClassEmissions& emissions, int32_t checkpointBins,
                             ForwardStorage& storage)
    : chain_(chain), emissions_(emissions), steps_(chain), checkpointBins_(checkpointBins), storage_(storage) {
  // Refused here because run divides by this distance and takes remainders by it.
  requireCheckpointBins(checkpointBins);
}

int64_t ForwardBlocks::blockEnd(int64_t b) const { return std::min(to_, blockFirst(b) + checkpointBins_); }

// Capacities, not sizes: storage that served a longer pass earlier still holds that memory.
size_t ForwardBlocks::bytes() const {
  return (storage_.checkpoints.capacity() + storage_.block.capacity()) * sizeof(double);
}

double ForwardBlocks::run(const int32_t* classOf, int64_t from, int64_t to, int stateBefore) {
  classOf_ = classOf, from_ = from, to_ = to;
  const int K = chain_.states();
  // Rounded up, so a shorter last block counts too: 600 bins with checkpoints every 256 give (600
  // + 255) / 256 = 3 blocks, the last of 88 bins.
  blocks_ = to > from ? (to - from + checkpointBins_ - 1) / checkpointBins_ : 0;
  storage_.checkpoints.resize(static_cast<size_t>(blocks_) * static_cast<size_t>(K));
  storage_.block.resize(static_cast<size_t>(std::min<int64_t>(checkpointBins_, to - from)) * static_cast<size_t>(K));
  if (blocks_ == 0) return 0;
  StateValues prediction, alpha;
  if (stateBefore < 0) {
    for (int x = 0; x < K; ++x) prediction[static_cast<size_t>(x)] = chain_.start()[static_cast<size_t>(x)];
  } else {
    // All probability lies on the one known state, so the step yields the distribution of the
    // states that follow it.
    StateValues before{};
    before[static_cast<size_t>(stateBefore)] = 1;
    steps_.forward(before.data(), prediction.data());
  }
  LogProduct likelihood;
  double* checkpoint = storage_.checkpoints.data();
  for (int64_t i = from; i < to; ++i) {
    // The first bin's prediction was set above, from the start distribution or the state before.
    if (i > from) steps_.forward(alpha.data(), prediction.data());
    const double sum = weigh(prediction.data(), emissions_.weightsOf(classOf[i]), alpha.data(), K);
    // Written as a negation so that a NaN sum is refused as well. It comes before the
    // multiplication because the likelihood takes only positive, finite factors.
    if (!(sum > 0) || !std::isfinite(sum)) impossibleBin(i, classOf[i]);
    likelihood.multiply(sum);
    // Counted from the part's first bin, not from bin 0, to match blockFirst.
    if ((i - from) % checkpointBins_ == 0) {
      for (int x = 0; x < K; ++x) checkpoint[x] = alpha[static_cast<size_t>(x)];
      checkpoint += K;
    }
  }
  return likelihood.logarithm();
}

// Needs a completed run, and the class array given to it must still exist, since only its pointer
// is kept. Each call overwrites the same storage.
const double* ForwardBlocks::block(int64_t b) {
  const int K = chain_.states();
  double* values = storage_.block.data();
  const double* checkpoint = storage_.checkpoints.data() + static_cast<size_t>(b) * static_cast<size_t>(K);
  for (int x = 0; x < K; ++x) values[x] = checkpoint[x];
  StateValues prediction;
  const int64_t first = blockFirst(b), end = blockEnd(b);
  // The block's first bin is the checkpoint itself; each later one steps from the values K places
  // before it.
  for (int64_t i = first + 1; i < end; ++i) {
    double* alpha = values + (i - first) * K;
    steps_.forward(alpha - K, prediction.data());
    // The returned sum is dropped because run has already counted it in the likelihood.
    weigh(prediction.data(), emissions_.weightsOf(classOf_[i]), alpha, K);
  }
  return values;
}

}  // namespace tessel
