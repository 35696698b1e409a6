// The sampler with the difference model of tesselminus, on short chains whose
// differences and model values come from the fuzz input, within the domains the
// program accepts.
#include "differencemodel.hpp"

#include "chain.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const double first = in.positive(), second = in.positive(), background = in.positive();
  const double enterNumerator = ScaleDivisor * in.openUnit();
  const int32_t binSize = 1 + static_cast<int32_t>(in.below(1000));
  const double width = cappedWidth(in.positive()) / binSize;
  if (!strictlyBetweenZeroAndOne(enterProbability(enterNumerator)) ||
      !strictlyBetweenZeroAndOne(stayProbability(width)))
    return -1;  // not in the corpus: the program refuses these values

  const Chain chain = decodeChain(in, true);
  DifferenceEmissionModel tables(first, second, background);
  tables.prepare();
  const reference::DifferenceModel plain{&tables, first, second, background};
  DifferenceEmissionModel model(first, second, background);
  sampleAndCheck(chain, model, plain, enterNumerator, width);
  return 0;
}
