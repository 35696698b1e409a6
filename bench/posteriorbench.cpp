// The posterior path finder per bin (Viterbi, forward-backward, region
// probabilities) and the further sampled paths that weigh regions, beside the
// sampler's own benchmark.
#include "benchsupport.hpp"

#include "commandline.hpp"
#include "path.hpp"
#include "pathfinders.hpp"

#include <benchmark/benchmark.h>

using namespace tessel;

namespace {

// Times two path finders in three set-ups on the generated chains. Registration combines each
// set-up with the variants and the emission models that fit them, and hands the choice to findPath
// through a lambda. findPath prepares chain and model once, then repeats the finder in the timed
// loop, so that the results cover path finding and not input generation.
enum class Finder { Posterior, PosteriorWithRegions, TenSampledPaths };

template <class Model>
void findPath(benchmark::State& state, const InputVariant& variant, ModelRun<Model> (*makeRun)(const InputVariant&),
              Finder finder) {
  const int32_t bins = static_cast<int32_t>(state.range(0));
  const Chain& chain = chainFor(variant, bins);
  const ModelRun<Model> run = makeRun(variant);
  RegionWeighing request;
  // The plain posterior run leaves the request as constructed; the other two ask for regions, and
  // the sampled one also sets the number of paths.
  if (finder != Finder::Posterior) request.wanted = true;
  if (finder == Finder::TenSampledPaths) request.paths = 10;
  for (auto _ : state) {
    // Constructed inside the loop, so the time includes allocating and releasing the arrays.
    PathArrays path(bins);
    const RegionList regions = finder == Finder::TenSampledPaths
                                   ? sampledPathFinder(chain.binValues, run.model, run.transition, path, request)
                                   : posteriorPathFinder(chain.binValues, run.model, run.transition, path, request);
    benchmark::DoNotOptimize(path.probabilities.data());
    benchmark::DoNotOptimize(regions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bins);
  // The rate is bins times iterations over elapsed time, and kInvert turns it into seconds per
  // bin: 1,000,000 bins in 50 ms show as 50 ns.
  state.counters["time_per_bin"] =
      benchmark::Counter(bins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Model>
void registerFinder(const char* kind, Finder finder, const char* modelName, const InputVariant& variant,
                    ModelRun<Model> (*makeRun)(const InputVariant&)) {
  const std::string name = std::string(kind) + "/" + modelName + "/" + variant.name;
  // The lambda runs after this function has returned. It therefore copies makeRun and finder,
  // while variant stays a reference and must name an object that lives until the benchmarks have
  // run.
  auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), [&variant, makeRun, finder](benchmark::State& state) {
    findPath(state, variant, makeRun, finder);
  });
  benchmark->ArgName("bins")->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t bins : BenchmarkBins) benchmark->Arg(bins);
}

}  // namespace

void registerPosteriorBenchmarks() {
  const struct {
    const char* kind;
    Finder finder;
  } finders[] = {{"posterior", Finder::Posterior},
                 {"posterior-regions", Finder::PosteriorWithRegions},
                 {"sampled-10-paths", Finder::TenSampledPaths}};
  for (const auto& f : finders)
    for (const InputVariant& variant : InputVariants) {
      // Variants holding differences are left out for the count model, which takes no negative
      // values.
      if (!variant.differences) registerFinder(f.kind, f.finder, "count", variant, countRun);
      registerFinder(f.kind, f.finder, "difference", variant, differenceRun);
    }
}
