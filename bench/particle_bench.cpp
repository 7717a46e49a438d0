// Particle steps per second of both particle records: one Simulate frame
// (Advance + ApplyLifeTracks for every live particle, no drawing) over
// populations of 1k to 1M, with five keyed over-life tracks. Two cases:
// - still: nothing is born or ends while the benchmark runs (lives of 10^9
//   steps), the population made in one frame and never moved in memory;
// - turnover: the steady state of a real scene, lives of 100 steps and one
//   hundredth of the population born (and as many ended) every frame, after
//   a full life of warm-up so that births and deaths are spread evenly;
// - varied: the same with the default lifetime variation (25 per cent), so
//   that particles end out of birth order and the pool has gaps to close.
// The cost per particle should not grow with the population, and turnover
// should not cost much more than the still population. Memory per live
// particle is reported twice: the pool's block over the population, and
// every heap byte the population holds (counted by this program's operator
// new), which would also show any allocation per particle.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>

#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "effects/particle_effect.h"
#include "effects/sprite_particle_effect.h"
#include "model/bitmap.h"
#include "model/point2.h"
#include "motes/keys.h"

// Heap bytes in use by this program, as the allocator hands them out.
std::atomic<int64_t> gHeapBytes{0};

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  gHeapBytes += static_cast<int64_t>(malloc_usable_size(p));
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) gHeapBytes += static_cast<int64_t>(malloc_usable_size(p));
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  gHeapBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace motes {
namespace {

// Births spread over a small fan below the middle of the frame.
void FanPlace(int32_t index, float* x, float* y) {
  *x = 0.3f + static_cast<float>(index % 997) * 0.0004f;
  *y = 0.2f;
}
void FanDirection(int32_t index, float* dx, float* dy) {
  *dx = static_cast<float>(index % 13) * 0.02f - 0.12f;
  *dy = 1.0f;
}
using BenchShape = bench::BenchShape<FanPlace, FanDirection>;

using bench::SetValue;

// Steps of life in the turnover case. A particle born in a frame is stepped
// in that frame too, so it is alive after kTurnoverLifetime - 1 frames: with
// count / (kTurnoverLifetime - 1) births a frame, that many frames of births
// make up the population.
constexpr int32_t kTurnoverLifetime = 100;

enum class Mode { kStill, kTurnover, kVaried };

template <class Effect>
void Configure(Effect& effect, int32_t count, Mode mode) {
  const bool turnover = mode != Mode::kStill;
  SetValue(effect, kGravity, 2.0f);
  SetValue(effect, kBounce, 0.5f);
  SetValue(effect, kLifetime, turnover ? static_cast<float>(kTurnoverLifetime) : 1e9f);
  SetValue(effect, kLifetimeVariation, mode == Mode::kVaried ? 25.0f : 0.0f);
  // Turnover: the limit never holds a birth back.
  SetValue(effect, kLimit, static_cast<float>(turnover ? 2 * count : count));
  const float c0[] = {255.0f, 255.0f, 255.0f, 255.0f}, c1[] = {255.0f, 120.0f, 40.0f, 0.0f};
  effect.InsertKey(kColorOverLife, 0.0f, c0);
  effect.InsertKey(kColorOverLife, 1.0f, c1);
  const float k[] = {1.0f, 0.5f, 2.0f, 0.25f};
  for (const char* key : {kSizeOverLife, kVelocityOverLife, kGravityOverLife, kSpinOverLife}) {
    for (int32_t i = 0; i < 4; ++i) effect.InsertKey(key, static_cast<float>(i) / 3.0f, &k[i]);
  }
}

// range(0): live particles; the mode: see the top of the file.
template <class Effect>
void StepParticles(benchmark::State& state, Mode mode) {
  const auto count = static_cast<int32_t>(state.range(0));
  const bool turnover = mode != Mode::kStill;
  bench::BenchHost host(720, 480);
  host.analysis = true;
  BenchShape shape(&host);
  int owner = 0;
  Effect effect(&host, &owner);
  effect.SetShape(&shape);
  Configure(effect, count, mode);
  const int64_t heapBefore = gHeapBytes.load();
  int32_t frame = 0;
  if (turnover) {
    // About a hundredth of the population per frame; after one life the
    // births of every age are there and each frame ends as many as it makes.
    SetValue(effect, kParticlesPerEmission, static_cast<float>(count / (kTurnoverLifetime - 1)));
    for (; frame < 2 * kTurnoverLifetime; ++frame) effect.Simulate(frame);
  } else {
    // The whole population is born in the first frames (an update makes at
    // most EffectBase::kMaxBirthsPerFrame), then emission stops.
    SetValue(effect, kParticlesPerEmission, static_cast<float>(count));
    while (effect.GetLiveCount() < count && frame < 1000) effect.Simulate(frame++);
    SetValue(effect, kParticlesPerEmission, 0.0f);
  }
  const int32_t expected = turnover ? count / (kTurnoverLifetime - 1) * (kTurnoverLifetime - 1) : count;
  // Varied lives hold about an eighth more particles (lives of 100 to 125
  // steps), and the count moves a little from frame to frame.
  auto reached = [&](int32_t live) {
    return mode == Mode::kVaried ? live > expected && live < expected + expected / 4 : live == expected;
  };
  if (!reached(effect.GetLiveCount())) {
    state.SkipWithError("population not reached");
    return;
  }

  int64_t stepped = 0;
  for (auto _ : state) {
    stepped += effect.GetLiveCount();
    effect.Simulate(frame++);
    benchmark::ClobberMemory();
  }
  // The population must have stayed where it was (turnover: as many ended
  // as were born).
  const int32_t live = effect.GetLiveCount();
  if (!reached(live)) state.SkipWithError("population drifted");
  state.SetItemsProcessed(stepped);
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(stepped), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pool_bytes_per_particle"] = static_cast<double>(effect.Particles().BytesHeld()) / live;
  state.counters["heap_bytes_per_particle"] = static_cast<double>(gHeapBytes.load() - heapBefore) / live;
}

template <class Effect>
void Still(benchmark::State& state) {
  StepParticles<Effect>(state, Mode::kStill);
}
template <class Effect>
void Turnover(benchmark::State& state) {
  StepParticles<Effect>(state, Mode::kTurnover);
}
template <class Effect>
void Varied(benchmark::State& state) {
  StepParticles<Effect>(state, Mode::kVaried);
}

BENCHMARK_TEMPLATE(Still, ParticleEffect)
    ->ComputeStatistics("min", bench::MinOf)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Still, SpriteParticleEffect)
    ->ComputeStatistics("min", bench::MinOf)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Turnover, ParticleEffect)
    ->ComputeStatistics("min", bench::MinOf)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Turnover, SpriteParticleEffect)
    ->ComputeStatistics("min", bench::MinOf)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Varied, ParticleEffect)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Varied, SpriteParticleEffect)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace motes

BENCHMARK_MAIN();
