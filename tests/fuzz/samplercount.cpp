// The sampler with the count model of tessel, on short chains whose counts and
// model values come from the fuzz input, within the domains the program accepts.
#include "countmodel.hpp"
#include "countparameters.hpp"
#include "refusal.hpp"

#include "chain.hpp"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // P1 to P6 and the bin size, as tessel reads them.
  const double p1 = in.positive(), p2 = in.positive(), p3 = ScaleDivisor * in.openUnit();
  const double p4 = in.positive();
  const bool anyMultiplier = in.byte() >= 192;
  const uint32_t whole = 1 + in.below(anyMultiplier ? 2147483647 : 16);
  const double p6 = whole + in.byte() / 256.0;
  const bool anyBinSize = in.byte() >= 192;
  const int32_t binSize = 1 + static_cast<int32_t>(in.below(anyBinSize ? 2147483647 : 1000));
  // The program's own forming of the values: what it refuses never reaches the sampler.
  CountValues values;
  try {
    values = countValues({p1, p2, p3, p4, 0, p6}, binSize);
  } catch (const Refusal&) {
    return -1;  // not in the corpus: the program refuses these values
  }

  const Chain chain = decodeChain(in, false);
  const CountEmissionModel model(values.rates);
  const reference::CountModel plain{values.rates.foreground, values.rates.background};
  sampleAndCheck(chain, model, plain, values.transition);
  return 0;
}
