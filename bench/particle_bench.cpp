// Particle steps per second of both particle records: one Simulate frame
// (Advance + ApplyLifeTracks for every live particle, no drawing, nothing
// born or ended) over populations of 1k to 1M, with five keyed over-life
// tracks. The cost per particle should not grow with the population.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "effects/particle_effect.h"
#include "effects/sprite_particle_effect.h"
#include "model/bitmap.h"
#include "model/host_services.h"
#include "model/keys.h"
#include "model/point2.h"
#include "model/shape_base.h"

namespace motes {
namespace {

// A host with a fixed frame, 25 fps and a cheap deterministic random source.
class BenchHost : public HostServices {
 public:
  void GetFrameBuffer(uint8_t**, int32_t*, int32_t*, int32_t*) override {}
  void GetFrameSize(int32_t* w, int32_t* h) override { *w = 720, *h = 480; }
  int32_t GetRenderMode() override { return 2; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }
  float RandomBelowOne() override { return Random(); }
  void GetPixelAspect(int32_t* a, int32_t* b) override { *a = *b = 1; }
  void SetModified(int32_t) override {}
  Bitmap* LoadImageResource(const char*, int32_t) override { return nullptr; }
  Bitmap* LoadImageNarrow(const char*) override { return nullptr; }
  Bitmap* LoadImageWide(const WideChar*) override { return nullptr; }
  Bitmap* LoadImage(const char*) override { return nullptr; }
  void ReleaseImageWide(Bitmap*) override {}
  void ReleaseImage(Bitmap*) override {}
  float GetScaleFactor(int32_t) override { return 1.0f; }
  int32_t GetOpacity() override { return 256; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 0; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const WideChar* GetMediaFolder() override { return folder_; }
  int32_t GetQuality() override { return 3; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return 3; }
  bool IsAnalysisEnabled() override { return true; }
  void ResetRandom() override { state_ = 1; }

 private:
  uint32_t state_ = 1;
  WideChar folder_[1] = {0};
};

// Births spread over a small fan below the middle of the frame.
class BenchShape : public ShapeBase {
 public:
  explicit BenchShape(void* host) : ShapeBase(host, "BenchShape", this) {}
  void GetBirthPosition(int32_t index, float* x, float* y) override {
    *x = 0.3f + static_cast<float>(index % 997) * 0.0004f;
    *y = 0.2f;
  }
  void GetBirthDirection(int32_t index, float* dx, float* dy) override {
    *dx = static_cast<float>(index % 13) * 0.02f - 0.12f;
    *dy = 1.0f;
  }
  EmitterShape* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }
};

void SetValue(EffectObject& e, const char* key, float v) { e.SetProperty(key, &v); }

template <class Effect>
void StepParticles(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  BenchHost host;
  BenchShape shape(&host);
  int owner = 0;
  Effect effect(&host, &owner);
  effect.SetShape(&shape);
  SetValue(effect, kGravity, 2.0f);
  SetValue(effect, kBounce, 0.5f);
  // Long lives: nothing ends while the benchmark runs.
  SetValue(effect, kLifetime, 1e9f);
  SetValue(effect, kLifetimeVariation, 0.0f);
  SetValue(effect, kLimit, static_cast<float>(count));
  const float c0[] = {255.0f, 255.0f, 255.0f, 255.0f}, c1[] = {255.0f, 120.0f, 40.0f, 0.0f};
  effect.InsertKey(kColorOverLife, 0.0f, c0);
  effect.InsertKey(kColorOverLife, 1.0f, c1);
  const float k[] = {1.0f, 0.5f, 2.0f, 0.25f};
  for (const char* key : {kSizeOverLife, kVelocityOverLife, kGravityOverLife, kSpinOverLife}) {
    for (int32_t i = 0; i < 4; ++i) effect.InsertKey(key, static_cast<float>(i) / 3.0f, &k[i]);
  }
  // The whole population is born in the first frames (an update makes at
  // most EffectBase::kMaxBirthsPerFrame), then emission stops.
  SetValue(effect, kParticlesPerEmission, static_cast<float>(count));
  int32_t frame = 0;
  while (effect.GetLiveCount() < count && frame < 1000) effect.Simulate(frame++);
  SetValue(effect, kParticlesPerEmission, 0.0f);
  if (effect.GetLiveCount() != count) state.SkipWithError("population not reached");

  for (auto _ : state) {
    effect.Simulate(frame++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(StepParticles, ParticleEffect)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StepParticles, SpriteParticleEffect)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace motes

BENCHMARK_MAIN();
