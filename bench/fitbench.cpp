// tessel-fitbenchmarks: one Baum-Welch iteration of tesselfit per bin (the
// forward-backward over the value classes, then the maximisation step), with
// both models, on the generated sparse and dense chains: from the rates of
// the chains' parameter files, and from rates far beyond what the tables
// weigh (where a runaway fit went), on one thread and on several.
#include "benchsupport.hpp"

#include "baumwelch.hpp"
#include "countfit.hpp"
#include "differencefit.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The chain's bin values as tesselfit's value classes.
template <class Model>
std::vector<ChromosomeClasses> classesOf(const Chain& chain) {
  ChromosomeClasses chromosome;
  chromosome.classOf.resize(static_cast<size_t>(chain.binValues.size()));
  for (int32_t bin = 0; bin < chain.binValues.size(); ++bin) {
    const int c = Model::Emission::classOf(chain.binValues[bin]);
    // A class is kept in one byte, so the model's class numbers must lie between 0 and 255.
    chromosome.classOf[static_cast<size_t>(bin)] = static_cast<uint8_t>(c);
    // Only the count model collects the sum and number of bins above its ceiling; for the
    // difference model this block is dropped at compile time. Bin 0 is left out of both totals, so
    // they cover the same bins.
    if constexpr (std::is_same_v<Model, CountFit>)
      if (c == CountFit::AboveCeilingClass && bin > 0) {
        chromosome.aboveCeilingSum += chain.binValues[bin];
        ++chromosome.aboveCeilingBins;
      }
  }
  return {std::move(chromosome)};
}

template <class Model>
void fitIteration(benchmark::State& state, const InputVariant& variant, FitValues<typename Model::Rates> start) {
  // The classes and their weights are made before the loop, so their cost is not measured. Each
  // pass begins again from start and next is never fed back, so every pass does the same work
  // instead of moving towards a fit.
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const std::vector<ChromosomeClasses> chromosomes = classesOf<Model>(chainFor(variant, bins));
  const std::vector<double> binsOfClass = weighedBinsOfClass(chromosomes, Model::ClassCount);
  ExpectationWork work;
  work.threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    // The counts are made anew for each pass, inside the measured time.
    ExpectedCounts counts(Model::ClassCount);
    const double logLikelihood = expectation<Model>(chromosomes, binsOfClass, start, work, counts);
    const typename Model::Rates next = Model::maximise(counts, start.rates, chromosomes);
    // Without these two calls the compiler could drop calculations whose results nobody reads.
    benchmark::DoNotOptimize(logLikelihood);
    benchmark::DoNotOptimize(next);
  }
  state.SetItemsProcessed(state.iterations() * bins);
  // The first flag multiplies the bins by the iterations and divides by the time, and kInvert
  // turns bins per second into seconds per bin. For example, 10 iterations over 4096 bins in
  // 0.4096 s are 100000 bins per second, shown as 10 microseconds.
  state.counters["time_per_bin"] =
      benchmark::Counter(bins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Values>
ChainTransitions chainOf(const Values& values) {
  return {values.transition.enter, values.transition.stay};
}

// Every size on one thread; the largest on 2 and 8 threads too.
void addRuns(benchmark::internal::Benchmark* benchmark) {
  // The order of the names is that of range(0) and range(1) in fitIteration. Real time is needed
  // because the default, the CPU time of the main thread, would miss the work of helper threads.
  benchmark->ArgNames({"bins", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t bins : BenchmarkBins) benchmark->Args({bins, 1});
  const int32_t largest = BenchmarkBins[std::size(BenchmarkBins) - 1];
  benchmark->Args({largest, 2})->Args({largest, 8});
}

template <class Model>
void registerRow(const std::string& name, const FitValues<typename Model::Rates>& start, const InputVariant& variant) {
  // The lambda runs only in RunSpecifiedBenchmarks, after registerFit has returned. It therefore
  // copies start, a local there, while variant may be a reference because main passes elements of
  // the static InputVariants.
  addRuns(benchmark::RegisterBenchmark(name.c_str(), [&variant, start](benchmark::State& state) {
    fitIteration<Model>(state, variant, start);
  }));
}

// A count variant gets four rows, two for each model, and a difference variant two, since the
// count model cannot take negative values. The four variants make 12 rows, each with the five runs
// of addRuns.
void registerFit(const InputVariant& variant) {
  const std::string suffix = std::string("/") + variant.name;
  if (!variant.differences) {
    const CountValues v = countValues(parameterValues(variant, "tessel"), InputBinSize);
    const FitValues<CountRates> start{v.rates, chainOf(v)};
    registerRow<CountFit>("fit/count" + suffix, start, variant);
    FitValues<CountRates> far = start;
    // Only the foreground rate differs from the row before; chain, transition and background are
    // the same, so the two times can be compared.
    far.rates.foreground = 300;
    registerRow<CountFit>("fit/count-foreground-300" + suffix, far, variant);
  }
  const DifferenceValues v = differenceValues(parameterValues(variant, "tesselminus"), InputBinSize);
  const FitValues<DifferenceRates> start{v.rates, chainOf(v)};
  registerRow<DifferenceFit>("fit/difference" + suffix, start, variant);
  FitValues<DifferenceRates> far = start;
  far.rates.first = 6167;
  far.rates.second = 3833;
  registerRow<DifferenceFit>("fit/difference-foreground-6167-3833" + suffix, far, variant);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Rows have to be registered before RunSpecifiedBenchmarks, which runs just those it finds.
  for (const InputVariant& variant : InputVariants) registerFit(variant);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeScratch();
  return 0;
}
