// The sampler with the count model of tessel, on short chains whose counts and
// model values come from the fuzz input, within the domains the program accepts.
#include "countmodel.hpp"
#include "countparameters.hpp"

#include "chain.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStdout();
  return 0;
}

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
  const int32_t multiplier = static_cast<int32_t>(p6);
  const double width = cappedWidth(p4) / binSize;
  if (!positiveFinite(CountEmissionModel::foregroundRate(p2, p3, multiplier)) ||
      !positiveFinite(CountEmissionModel::backgroundRate(p1, multiplier)) ||
      !strictlyBetweenZeroAndOne(enterProbability(p3)) || !strictlyBetweenZeroAndOne(stayProbability(width)))
    return -1;  // not in the corpus: the program refuses these values
  // The program's own forming of the values, which ends the process for a value
  // it refuses: the fuzzer reports that as a broken promise of the rules above.
  const CountModelValues values = countModelValues({p1, p2, p3, p4, 0, p6}, binSize);

  const Chain chain = decodeChain(in, false);
  CountEmissionModel model(values.p1, values.p2, values.p3, values.multiplier);
  model.prepare();
  const reference::CountModel plain{model.lambdaForeground(), model.lambdaBackground()};
  CountEmissionModel fresh(values.p1, values.p2, values.p3, values.multiplier);
  sampleAndCheck(chain, fresh, plain, values.p3, values.width);
  return 0;
}
