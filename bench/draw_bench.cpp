// Drawing cost of 10k particles with 64 x 64 sprites into a 1920 x 1080
// frame, for ParticleEffect and SpriteParticleEffect in the two render modes
// (2: smoothing, 0: none), against the same sprites composited with pixman
// directly (OVER through a scaling and rotating transform). The effects are
// made with their own classes and filled by simulating frames (which does
// not draw); then each particle is placed where the pixman sprite goes, at
// 64 pixels, white and fully faded in, and only the particles' Draw is
// timed. After the runs the ratios motes / pixman are printed.
//
// The motes runs draw through the effect's cache of resampled sprites,
// emptied before every timed frame as each update does; "nocache" runs
// resample every particle. With one size and no tint the cache holds a
// single image, so "varied" runs give each particle its own size (16 to 96
// pixels, some reduced by the area filter at the bench's quality 3) and a
// tint, as size variation and colour over life do.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "effects/particle.h"
#include "effects/particle_effect.h"
#include "effects/sprite_particle.h"
#include "effects/sprite_particle_effect.h"
#include "model/bitmap.h"
#include "model/host_services.h"
#include "model/keys.h"
#include "model/numeric.h"
#include "shapes/rect_shape.h"

namespace {

using namespace motes;

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kSpriteSide = 64;
constexpr int32_t kParticleCount = 10000;

// Just what drawing asks of a host: a frame, a render mode, factors.
class BenchHost final : public HostServices {
 public:
  BenchHost() {
    frame.Create(kFrameWidth, kFrameHeight);
    sprite = MakeSprite();
  }
  ~BenchHost() override {
    for (Bitmap* b : handedOut_) delete b;
  }
  Bitmap frame;
  Bitmap sprite;
  int32_t renderMode = 2;

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override {
    *bits = frame.GetBits();
    *width = frame.GetWidth();
    *height = frame.GetHeight();
    *stride = frame.GetStride();
  }
  void GetFrameSize(int32_t* width, int32_t* height) override {
    *width = frame.GetWidth();
    *height = frame.GetHeight();
  }
  int32_t GetRenderMode() override { return renderMode; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override { return Next(); }
  float RandomBelowOne() override {
    const float v = Next();
    return v >= 1.0f ? 0.0f : v;
  }
  void GetPixelAspect(int32_t* a, int32_t* b) override { *a = *b = 1; }
  void SetModified(int32_t) override {}
  Bitmap* LoadImageResource(const char*, int32_t) override { return nullptr; }
  Bitmap* LoadImageNarrow(const char*) override { return nullptr; }
  // Every file is the sprite.
  Bitmap* LoadImageWide(const WideChar*) override {
    auto* b = new Bitmap(sprite);
    handedOut_.push_back(b);
    return b;
  }
  Bitmap* LoadImage(const char*) override { return nullptr; }
  void ReleaseImageWide(Bitmap* image) override { Forget(image); }
  void ReleaseImage(Bitmap* image) override { Forget(image); }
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
  bool IsAnalysisEnabled() override { return false; }
  void ResetRandom() override { state_ = 12345u; }

  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  static Bitmap MakeSprite();
  void Forget(Bitmap* image) {
    for (auto it = handedOut_.begin(); it != handedOut_.end(); ++it) {
      if (*it == image) {
        delete image;
        handedOut_.erase(it);
        return;
      }
    }
  }
  std::vector<Bitmap*> handedOut_;
  uint32_t state_ = 12345u;
  WideChar folder_[1] = {0};
};

// A soft round sprite: white, alpha falling off towards the rim.
Bitmap BenchHost::MakeSprite() {
  Bitmap sprite;
  sprite.Create(kSpriteSide, kSpriteSide);
  const float c = (kSpriteSide - 1) / 2.0f;
  for (int32_t y = 0; y < kSpriteSide; ++y) {
    for (int32_t x = 0; x < kSpriteSide; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
      const float a = d >= 1.0f ? 0.0f : 1.0f - d;
      uint8_t* p = sprite.PixelAddress(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * 255.0f);
    }
  }
  return sprite;
}

// Share of frame pixels the sprites touched: both sides must draw the same
// picture for the times to compare.
double LitShare(const Bitmap& frame) {
  int64_t lit = 0;
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      const uint8_t* p = frame.PixelAddress(x, y);
      if (p[0] | p[1] | p[2]) ++lit;
    }
  }
  return static_cast<double>(lit) / (static_cast<double>(frame.GetWidth()) * frame.GetHeight());
}

struct Placement {
  float x, y, angle;
  uint8_t color[4];
  int32_t age;
  // Pixels across, for the varied runs.
  float side;
};

std::vector<Placement> MakePlacements(BenchHost& host) {
  std::vector<Placement> out(kParticleCount);
  for (Placement& p : out) {
    p.x = host.Next();
    p.y = host.Next();
    p.angle = host.Next() * 360.0f;
    p.color[0] = static_cast<uint8_t>(128 + host.Next() * 127);
    p.color[1] = static_cast<uint8_t>(64 + host.Next() * 191);
    p.color[2] = 255;
    p.color[3] = 255;
    p.age = static_cast<int32_t>(host.Next() * 100);
  }
  // Sizes from their own sequence, so the placements stay those of the
  // uniform runs.
  uint32_t state = 987654321u;
  for (Placement& p : out) {
    state = state * 1664525u + 1013904223u;
    p.side = 16.0f + static_cast<float>(state >> 8) / 16777216.0f * 80.0f;
  }
  return out;
}

template <class Object>
void Set(Object& object, const char* key, float value) {
  object.SetProperty(key, &value);
}

// Flag properties carry integer bits in the slot.
void SetFlag(EffectObject& object, const char* key, int32_t bits) {
  float slot;
  SetSlotBits(&slot, bits);
  object.SetProperty(key, &slot);
}

// Fills an effect with kParticleCount particles by simulating frames from a
// full-frame area emitter, then gives each one a placement.
template <class Effect, class Record>
void Fill(Effect& fx, const std::vector<Placement>& placements, bool varied) {
  for (const char* track : {kRateTrack, kLimitTrack, kLifetimeTrack, kLifetimeVariationTrack}) {
    fx.ClearKeys(track);
  }
  Set(fx, kLimit, kParticleCount);
  Set(fx, kLifetime, 1000000);
  Set(fx, kLifetimeVariation, 0);
  Set(fx, kParticlesPerEmission, 1000);
  Set(fx, kFramesBetweenEmissions, 1);
  Set(fx, kSpeed, 0);
  Set(fx, kGravity, 0);
  const WideString sprite = WidenAscii("sprite.png");
  fx.AddImage(sprite.c_str(), nullptr);
  for (int32_t frame = 0; frame < 100 && fx.GetLiveCount() < kParticleCount; ++frame) fx.Simulate(frame);
  std::size_t i = 0;
  for (ParticleBase* base : fx.Particles()) {
    auto* p = static_cast<Record*>(base);
    const Placement& at = placements[i++ % placements.size()];
    p->position = Point2(at.x, at.y);
    p->size = (varied ? at.side : static_cast<float>(kSpriteSide)) / kFrameWidth;
    p->angle = at.angle;
    for (int c = 0; c < 4; ++c) p->color[c] = varied ? at.color[c] : 255;
    p->age = p->lifetime / 2;
  }
}

template <class Effect, class Record>
void DrawWithMotes(benchmark::State& state, int32_t renderMode, bool caching, bool varied) {
  BenchHost host;
  host.renderMode = renderMode;
  const std::vector<Placement> placements = MakePlacements(host);
  RectShape shape(&host, &host);
  Set(shape, kPositionX, 0.5f);
  Set(shape, kPositionY, 0.5f);
  Set(shape, kWidth, 1.0f);
  Set(shape, kHeight, 1.0f);
  float outline;
  SetSlotBits(&outline, 0);  // births anywhere inside the rectangle
  shape.SetProperty(kOutline, &outline);
  Effect fx(&host, &host);
  // Centred on the position, as the pixman sprites are.
  SetFlag(fx, kCentered, 1);
  fx.SetShape(&shape);
  fx.SetSpriteCaching(caching);
  Fill<Effect, Record>(fx, placements, varied);
  if (fx.GetLiveCount() != kParticleCount) {
    state.SkipWithError("the effect did not fill up");
    return;
  }
  for (auto _ : state) {
    // A new frame: nothing resampled is kept from the one before.
    if (SpriteCache* cache = fx.DrawCache()) cache->Clear();
    for (ParticleBase* p : fx.Particles()) p->Draw();
    benchmark::DoNotOptimize(host.frame.GetBits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticleCount);
  state.counters["lit"] = LitShare(host.frame);
}

// The same sprites, premultiplied once, composited OVER with a solid alpha
// mask through a transform that scales, rotates and places each one.
void DrawWithPixman(benchmark::State& state, bool smoothing) {
  BenchHost host;
  const Bitmap& sprite = host.sprite;
  const std::vector<Placement> placements = MakePlacements(host);
  std::vector<uint32_t> srcPixels(kSpriteSide * kSpriteSide);
  for (int32_t y = 0; y < kSpriteSide; ++y) {
    for (int32_t x = 0; x < kSpriteSide; ++x) {
      const uint8_t* p = sprite.PixelAddress(x, y);
      const uint32_t a = p[3];
      srcPixels[static_cast<std::size_t>(y * kSpriteSide + x)] =
          a << 24 | (p[2] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[0] * a / 255);
    }
  }
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSide, kSpriteSide,
                                                 srcPixels.data(), kSpriteSide * 4);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kFrameWidth, kFrameHeight, reinterpret_cast<uint32_t*>(host.frame.GetBits()),
      host.frame.GetStride());
  pixman_image_set_filter(src, smoothing ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  const float side = kSpriteSide;
  for (auto _ : state) {
    for (const Placement& p : placements) {
      const float cx = p.x * kFrameWidth, cy = p.y * kFrameHeight;
      // Destination box of the rotated sprite, and the transform from
      // destination to sprite coordinates.
      const double r = static_cast<double>(p.angle) * M_PI / 180.0;
      const double c = std::cos(r), s = std::sin(r);
      const double half = side * (std::fabs(c) + std::fabs(s)) / 2.0;
      const int32_t left = static_cast<int32_t>(std::floor(cx - half));
      const int32_t top = static_cast<int32_t>(std::floor(cy - half));
      const int32_t extent = static_cast<int32_t>(std::ceil(2 * half)) + 1;
      pixman_f_transform ft;
      pixman_f_transform_init_identity(&ft);
      pixman_f_transform_translate(&ft, nullptr, static_cast<double>(left) - cx, static_cast<double>(top) - cy);
      pixman_f_transform_rotate(&ft, nullptr, c, -s);
      pixman_f_transform_translate(&ft, nullptr, side / 2, side / 2);
      pixman_transform t;
      pixman_transform_from_pixman_f_transform(&t, &ft);
      pixman_image_set_transform(src, &t);
      const uint16_t alpha16 = static_cast<uint16_t>(255 * 257);
      pixman_color_t maskColor = {0, 0, 0, alpha16};
      pixman_image_t* mask = pixman_image_create_solid_fill(&maskColor);
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, left, top, extent, extent);
      pixman_image_unref(mask);
    }
    benchmark::DoNotOptimize(host.frame.GetBits());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kParticleCount);
  state.counters["lit"] = LitShare(host.frame);
}

// Collects each run's time per iteration so the ratios can be printed.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const std::pair<const char*, const char*> pairs[] = {
        {"motes/ParticleEffect/smoothing", "pixman/bilinear"},
        {"motes/SpriteParticleEffect/smoothing", "pixman/bilinear"},
        {"motes/ParticleEffect/none", "pixman/nearest"},
        {"motes/SpriteParticleEffect/none", "pixman/nearest"},
    };
    std::printf("\nratio of drawing time, motes / pixman (10k 64x64 sprites, 1920x1080):\n");
    for (const auto& [ours, theirs] : pairs) {
      const auto a = times_.find(ours), b = times_.find(theirs);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-40s / %-16s = %.2f\n", ours, theirs, a->second / b->second);
    }
    std::printf("\nratio of drawing time, with / without the resampled-sprite cache:\n");
    for (const auto& [name, time] : times_) {
      const std::string::size_type at = name.find("/nocache");
      if (at == std::string::npos) continue;
      const std::string cached = name.substr(0, at) + name.substr(at + 8);
      const auto c = times_.find(cached);
      if (c == times_.end() || time <= 0) continue;
      std::printf("  %-46s = %.2f\n", cached.c_str(), c->second / time);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

template <class Effect, class Record>
void Register(const char* typeName) {
  struct Variant {
    const char* suffix;
    bool caching, varied;
  };
  constexpr Variant variants[] = {
      {"", true, false}, {"/nocache", false, false}, {"/varied", true, true}, {"/varied/nocache", false, true}};
  for (const auto& [modeName, mode] : {std::pair{"smoothing", 2}, std::pair{"none", 0}}) {
    for (const Variant& v : variants) {
      const std::string name = std::string("motes/") + typeName + "/" + modeName + v.suffix;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [mode, v](benchmark::State& s) {
                                     DrawWithMotes<Effect, Record>(s, mode, v.caching, v.varied);
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

BENCHMARK_CAPTURE(DrawWithPixman, bilinear, true)->Name("pixman/bilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithPixman, nearest, false)->Name("pixman/nearest")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  Register<ParticleEffect, Particle>("ParticleEffect");
  Register<SpriteParticleEffect, SpriteParticle>("SpriteParticleEffect");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
