// What SmokeEffect's turbulence costs: one Simulate frame (every live
// particle's Advance and ApplyLifeTracks, no drawing) of SmokeEffect with
// its turbulence on, beside ParticleEffect's, per particle, for
// populations of 10k to 1M, with the same keyed over-life tracks (colour,
// size, spin). Two cases, as in particle_bench:
// - still: nothing is born or ends while the benchmark runs (lives of 10^9
//   steps), the population made in its first frames;
// - turnover: the steady state of a real scene, lives of 100 steps and a
//   hundredth of the population born (and as many ended) every frame,
//   after a full life of warm-up.
// SmokeEffect is also run with its turbulence off, to show what the field
// itself costs.
//
// The work is checked: the population stays whole, and with the turbulence
// on (and no wind or spread across) the puffs move sideways, which only the
// field can do; with it off they do not.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "effects/particle_effect.h"
#include "effects/smoke_effect.h"
#include "motes/keys.h"

namespace motes {
namespace {

// Births spread over the lower half of the frame, straight up: the field
// is sampled all over the frame, and nothing but the field moves a puff
// sideways.
void LowerHalf(int32_t index, float* x, float* y) {
  *x = 0.05f + static_cast<float>(index % 997) * 0.0009f;
  *y = 0.5f + static_cast<float>(index % 101) * 0.004f;
}
void StraightUp(int32_t, float* dx, float* dy) {
  *dx = 0.0f;
  *dy = -1.0f;
}
using BenchShape = bench::BenchShape<LowerHalf, StraightUp>;

using bench::SetValue;

// Steps of life; births of count / (kLife - 1) a frame keep the
// population at that many times kLife - 1.
constexpr int32_t kLife = 100;

enum class Kind { kParticle, kSmoke, kSmokeStill };

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kParticle:
      return "ParticleEffect";
    case Kind::kSmoke:
      return "SmokeEffect/turbulence";
    case Kind::kSmokeStill:
      return "SmokeEffect/no-turbulence";
  }
  return "";
}

template <class Effect>
void Configure(Effect& effect, int32_t count, bool turnover) {
  SetValue(effect, kLifetime, turnover ? static_cast<float>(kLife) : 1e9f);
  SetValue(effect, kLifetimeVariation, 0.0f);
  SetValue(effect, kLimit, static_cast<float>(turnover ? 2 * count : count));
  SetValue(effect, kSpin, 2.0f);
  const float c0[] = {255.0f, 255.0f, 255.0f, 255.0f}, c1[] = {120.0f, 120.0f, 130.0f, 0.0f};
  effect.InsertKey(kColorOverLife, 0.0f, c0);
  effect.InsertKey(kColorOverLife, 1.0f, c1);
  const float k[] = {1.0f, 0.5f, 2.0f, 0.25f};
  for (const char* key : {kSizeOverLife, kSpinOverLife}) {
    for (int32_t i = 0; i < 4; ++i) effect.InsertKey(key, static_cast<float>(i) / 3.0f, &k[i]);
  }
  SetValue(effect, kFramesBetweenEmissions, 1.0f);
}

// The mean sideways distance of the live particles from where they were
// born (their birth x is index % 997 of the shape's spread, unknown here;
// so the spread of x within each birth column is measured instead: 0 when
// nothing moved them sideways).
double SidewaysSpread(const EffectBase& effect) {
  double sum = 0.0;
  int32_t n = 0;
  for (const ParticleBase* p : effect.Particles()) {
    const double column = (static_cast<double>(p->position.x) - 0.05) / 0.0009;
    sum += std::fabs(column - std::round(column));
    ++n;
  }
  return n > 0 ? sum / n : 0.0;
}

template <class Effect>
void Step(benchmark::State& state, Kind kind, int32_t count, bool turnover) {
  bench::BenchHost host(720, 480);
  BenchShape shape(&host);
  int owner = 0;
  Effect effect(&host, &owner);
  effect.SetShape(&shape);
  Configure(effect, count, turnover);
  if (kind == Kind::kParticle) {
    SetValue(effect, kGravity, 2.0f);
    SetValue(effect, kBounce, 0.5f);
  } else {
    SetValue(effect, kTurbulence, kind == Kind::kSmoke ? 20.0f : 0.0f);
    SetValue(effect, kSpeedVariation, 0.0f);
  }
  int32_t frame = 0;
  int32_t expected = count;
  if (turnover) {
    SetValue(effect, kParticlesPerEmission, static_cast<float>(count / (kLife - 1)));
    for (; frame < 2 * kLife; ++frame) effect.Simulate(frame);
    expected = count / (kLife - 1) * (kLife - 1);
  } else {
    // An update makes at most EffectBase::kMaxBirthsPerFrame; then the
    // eddies take hold (a second) before the timing starts.
    SetValue(effect, kParticlesPerEmission, static_cast<float>(count));
    while (effect.GetLiveCount() < count && frame < 1000) effect.Simulate(frame++);
    SetValue(effect, kParticlesPerEmission, 0.0f);
    for (const int32_t end = frame + 30; frame < end;) effect.Simulate(frame++);
  }
  if (effect.GetLiveCount() != expected) {
    state.SkipWithError("population not reached");
    return;
  }
  for (auto _ : state) {
    effect.Simulate(frame++);
    benchmark::ClobberMemory();
  }
  if (effect.GetLiveCount() != expected) state.SkipWithError("population drifted");
  if (kind != Kind::kParticle) {
    // A tenth of a birth column is 0.6 pixels on this frame.
    const double spread = SidewaysSpread(effect);
    if ((kind == Kind::kSmoke) != (spread > 0.1)) state.SkipWithError("the field did not do what it should");
    state.counters["sideways"] = spread;
  }
  state.SetItemsProcessed(state.iterations() * expected);
  state.counters["ns_per_particle"] = benchmark::Counter(static_cast<double>(state.iterations()) * expected,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr int64_t kCounts[] = {10000, 100000, 1000000};

std::string BenchName(Kind kind, bool turnover, int64_t count) {
  return std::string(Name(kind)) + (turnover ? "/turnover/" : "/still/") + std::to_string(count);
}

void PrintRatios(const bench::RatioReporter& reporter) {
  std::printf("\nstep time per particle, SmokeEffect / ParticleEffect (the same population, tracks and lives):\n");
  for (const bool turnover : {false, true}) {
    for (const int64_t count : kCounts) {
      const std::string peer = BenchName(Kind::kParticle, turnover, count);
      const double particle = reporter.Time(peer);
      for (const Kind kind : {Kind::kSmoke, Kind::kSmokeStill}) {
        const std::string ours = BenchName(kind, turnover, count);
        const double smoke = reporter.Time(ours);
        if (particle <= 0 || smoke <= 0) continue;
        std::printf("  %-46s / %-32s = %.2f\n", ours.c_str(), peer.c_str(), smoke / particle);
      }
    }
  }
}

}  // namespace
}  // namespace motes

int main(int argc, char** argv) {
  using namespace motes;
  for (const bool turnover : {false, true}) {
    for (const int64_t count : kCounts) {
      for (const Kind kind : {Kind::kParticle, Kind::kSmoke, Kind::kSmokeStill}) {
        const std::string name = BenchName(kind, turnover, count);
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [kind, count, turnover](benchmark::State& s) {
          const auto n = static_cast<int32_t>(count);
          if (kind == Kind::kParticle) {
            Step<ParticleEffect>(s, kind, n, turnover);
          } else {
            Step<SmokeEffect>(s, kind, n, turnover);
          }
        });
        b->Unit(benchmark::kMillisecond);
        bench::AddMinStatistic(b);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
