// What a trail costs: 100,000 TrailEffect trails alive with full rings of
// 16, 64 and 256 past positions, one Simulate frame each iteration (every
// trail keeps the position it leaves, then flies a step; no drawing). The
// counters give the effect's population storage per trail (records, side
// array and the pool's growth margin, BytesHeld) and in all, and the time
// per trail step; ParticleEffect's record is measured the same way beside
// it. The work is checked: the population is whole and every ring full.
#include <benchmark/benchmark.h>
#include <cstdint>

#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "effects/particle_effect.h"
#include "effects/trail_effect.h"
#include "effects/trail_particle.h"
#include "motes/keys.h"

namespace motes {
namespace {

constexpr int32_t kTrails = 100000;

void RowPlace(int32_t index, float* x, float* y) {
  *x = 0.2f + static_cast<float>(index % 997) * 0.0006f;
  *y = 0.3f;
}
void FanUp(int32_t index, float* dx, float* dy) {
  *dx = static_cast<float>(index % 13) * 0.02f - 0.12f;
  *dy = -1.0f;
}
using BenchShape = bench::BenchShape<RowPlace, FanUp>;

using bench::SetValue;

// range(0): the trail length (ParticleEffect: 0, no trail).
template <class Effect>
void PopulationMemory(benchmark::State& state) {
  const auto length = static_cast<int32_t>(state.range(0));
  bench::BenchHost host(1920, 1080);
  BenchShape shape(&host);
  int owner = 0;
  Effect effect(&host, &owner);
  effect.SetShape(&shape);
  if constexpr (std::is_same_v<Effect, TrailEffect>) SetValue(effect, kTrailLength, static_cast<float>(length));
  SetValue(effect, kGravity, 2.0f);
  SetValue(effect, kLifetime, 1e9f);
  SetValue(effect, kLifetimeVariation, 0.0f);
  SetValue(effect, kLimit, static_cast<float>(kTrails));
  SetValue(effect, kParticlesPerEmission, static_cast<float>(kTrails));
  int32_t frame = 0;
  while (effect.GetLiveCount() < kTrails && frame < 1000) effect.Simulate(frame++);
  SetValue(effect, kParticlesPerEmission, 0.0f);
  // Full rings: as many more steps as a trail holds.
  for (int32_t i = 0; i < length; ++i) effect.Simulate(frame++);
  if (effect.GetLiveCount() != kTrails) {
    state.SkipWithError("population not reached");
    return;
  }
  if constexpr (std::is_same_v<Effect, TrailEffect>) {
    for (const ParticleBase* p : effect.Particles()) {
      if (effect.RingOf(*static_cast<const TrailParticle*>(p)).Count() != length) {
        state.SkipWithError("a ring is not full");
        return;
      }
    }
  }

  for (auto _ : state) {
    effect.Simulate(frame++);
    benchmark::ClobberMemory();
  }
  const double bytes = static_cast<double>(effect.Particles().BytesHeld());
  state.SetItemsProcessed(state.iterations() * kTrails);
  state.counters["bytes_per_trail"] = bytes / kTrails;
  state.counters["MB_for_100k"] = bytes / 1e6;
  state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTrails,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(PopulationMemory, TrailEffect)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PopulationMemory, ParticleEffect)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace motes

BENCHMARK_MAIN();
