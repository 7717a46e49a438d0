// What a flare costs to draw: 1,000 FlareEffect flares alive over a
// 1920×1080 frame, one drawn frame per iteration (their step and their
// drawing), beside the way a scene makes such lights without FlareEffect:
// a SpriteParticleEffect drawing a pre-rendered glow image of the same
// size, added to the frame. Cases: the glow alone (the like-for-like
// comparison: the same footprint, the same falloff, the same blend), with
// four star rays, and with four rays and three lens ghosts.
//
// The work is checked: every frame's sprites (or strokes) are all drawn
// (none left out by the pixel budget), and the frame is lit.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "effects/flare_effect.h"
#include "effects/sprite_particle_effect.h"
#include "motes/keys.h"

namespace motes {
namespace {

constexpr int32_t kFlares = 1000;
constexpr int32_t kWidth = 1920, kHeight = 1080;
// The glow: a halo of 20 thousandths of the frame width (38 pixels in
// radius), a core of 3, falloff 2.
constexpr float kGlowHalo = 20.0f, kGlowCore = 3.0f, kGlowFalloff = 2.0f;

// Births all over the frame, at places that do not repeat soon.
void AllOver(int32_t index, float* x, float* y) {
  *x = static_cast<float>((index * 379) % 1000) / 1000.0f;
  *y = static_cast<float>((index * 617) % 997) / 997.0f;
}
void StraightDown(int32_t, float* dx, float* dy) {
  *dx = 0.0f;
  *dy = 1.0f;
}
using BenchShape = bench::BenchShape<AllOver, StraightDown>;

using bench::SetFlag;
using bench::SetValue;

// The glow as an image: the same profile as FlareEffect's, white, its
// light in the alpha (128 pixels across for a sprite drawn 77 wide).
Bitmap GlowImage() {
  constexpr int32_t kSide = 128;
  Bitmap image;
  image.Create(kSide, kSide);
  const double core = kGlowCore / kGlowHalo;
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const double dx = (x + 0.5) / (kSide / 2.0) - 1.0, dy = (y + 0.5) / (kSide / 2.0) - 1.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double v = r <= core ? 1.0 : r >= 1.0 ? 0.0 : std::pow(1.0 - (r - core) / (1.0 - core), kGlowFalloff);
      uint8_t* p = image.PixelAddress(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(v * 255.0));
    }
  }
  return image;
}

enum class Kind { kFlareGlow, kFlareRays, kFlareGhosts, kSpriteGlow };

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kFlareGlow:
      return "FlareEffect/glow";
    case Kind::kFlareRays:
      return "FlareEffect/glow+4rays";
    case Kind::kFlareGhosts:
      return "FlareEffect/glow+4rays+3ghosts";
    case Kind::kSpriteGlow:
      return "SpriteParticleEffect/glow-image";
  }
  return "";
}

double LitShare(const Bitmap& frame) {
  int64_t lit = 0;
  for (int32_t y = 0; y < frame.GetHeight(); y += 4) {
    for (int32_t x = 0; x < frame.GetWidth(); x += 4) lit += frame.PixelAddress(x, y)[1] != 0;
  }
  return static_cast<double>(lit) / ((frame.GetHeight() / 4) * (frame.GetWidth() / 4));
}

void ClearFrame(Bitmap& frame) {
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    uint8_t* p = frame.PixelAddress(0, y);
    for (int32_t x = 0; x < frame.GetWidth(); ++x, p += 4) p[0] = p[1] = p[2] = 0;
  }
}

template <class Effect>
void Draw(benchmark::State& state, Kind kind) {
  bench::BenchHost host(kWidth, kHeight);
  if (kind == Kind::kSpriteGlow) host.sprite = GlowImage();
  BenchShape shape(&host);
  int owner = 0;
  Effect effect(&host, &owner);
  effect.SetShape(&shape);
  SetValue(effect, kLifetime, 1e9f);
  SetValue(effect, kLifetimeVariation, 0.0f);
  SetValue(effect, kLimit, static_cast<float>(kFlares));
  SetValue(effect, kParticlesPerEmission, static_cast<float>(kFlares));
  SetValue(effect, kFramesBetweenEmissions, 1.0f);
  SetValue(effect, kSpeed, 0.0f);
  SetValue(effect, kSizeVariation, 0.0f);
  SetFlag(effect, kAdditive, 1);
  if (kind == Kind::kSpriteGlow) {
    // Twice the halo's radius across, centred.
    SetValue(effect, kSize, 2.0f * kGlowHalo);
    SetValue(effect, kSwayAmplitude, 0.0f);
    effect.AddImage(u"glow.png", nullptr);
  } else {
    SetValue(effect, kCoreSize, kGlowCore);
    SetValue(effect, kHaloSize, kGlowHalo);
    SetValue(effect, kFalloff, kGlowFalloff);
    SetValue(effect, kFlicker, 0.0f);
    SetValue(effect, kRays, kind == Kind::kFlareGlow ? 0.0f : 4.0f);
    SetValue(effect, kLensGhosts, kind == Kind::kFlareGhosts ? 3.0f : 0.0f);
  }
  // Born, then past their fade-in: both types cap a fade that long at 50
  // frames, so after 60 every light is at full alpha.
  int32_t frame = 0;
  for (; frame < 60; ++frame) effect.Simulate(frame);
  if (effect.GetLiveCount() != kFlares) {
    state.SkipWithError("population not reached");
    return;
  }
  double lit = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearFrame(host.frame);
    state.ResumeTiming();
    effect.Update(frame++);
    benchmark::ClobberMemory();
    if (effect.GetSkippedSprites() != 0) {
      state.SkipWithError("the budget left flares out");
      return;
    }
    lit = LitShare(host.frame);
  }
  if (lit < 0.2) state.SkipWithError("the frame is not lit");
  state.counters["lit"] = lit;
  state.counters["us_per_flare"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFlares / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace
}  // namespace motes

int main(int argc, char** argv) {
  using namespace motes;
  for (const Kind kind : {Kind::kFlareGlow, Kind::kFlareRays, Kind::kFlareGhosts, Kind::kSpriteGlow}) {
    auto* b = benchmark::RegisterBenchmark(Name(kind), [kind](benchmark::State& s) {
      if (kind == Kind::kSpriteGlow) {
        Draw<SpriteParticleEffect>(s, kind);
      } else {
        Draw<FlareEffect>(s, kind);
      }
    });
    b->Unit(benchmark::kMillisecond);
    bench::AddMinStatistic(b);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double sprite = reporter.Time(Name(Kind::kSpriteGlow));
  std::printf("\ndrawing time of 1,000 lights on 1920x1080, / the glow image as an additive sprite:\n");
  for (const Kind kind : {Kind::kFlareGlow, Kind::kFlareRays, Kind::kFlareGhosts}) {
    const double t = reporter.Time(Name(kind));
    if (t > 0 && sprite > 0) std::printf("  %-34s = %.2f\n", Name(kind), t / sprite);
  }
  benchmark::Shutdown();
  return 0;
}
