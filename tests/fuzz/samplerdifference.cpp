// The sampler with the difference model of tesselminus, on short chains whose
// differences and model values come from the fuzz input, within the domains the
// program accepts.
#include "differencemodel.hpp"
#include "refusal.hpp"

#include "chain.hpp"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  DifferenceRates rates{1, in.positive(), in.positive(), in.positive()};
  const double enterNumerator = ScaleDivisor * in.openUnit();
  const int32_t binSize = 1 + static_cast<int32_t>(in.below(1000));
  const double widthParameter = in.positive();
  Transition transition;
  try {
    transition = transitionFor(enterNumerator, widthParameter, binSize);
  } catch (const Refusal&) {
    return -1;  // not in the corpus: the program refuses these values
  }

  const Chain chain = decodeChain(in, true);
  const DifferenceTables tables = differenceTables(rates);
  const reference::DifferenceModel plain{&tables, rates.first, rates.second, rates.background};
  const DifferenceEmissionModel model(rates);
  sampleAndCheck(chain, model, plain, transition);
  return 0;
}
