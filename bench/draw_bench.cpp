// Drawing cost of 10k particles with 64 x 64 sprites into a 1920 x 1080
// frame, for both sprite drawing forms and the two render modes (2:
// smoothing, 0: none), against the same sprites composited with pixman
// directly (OVER through a scaling and rotating transform). After the runs
// the ratios motes / pixman are printed.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "effects/sprite_drawing.h"
#include "model/bitmap.h"
#include "model/host_services.h"

namespace {

using namespace motes;

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kSpriteSide = 64;
constexpr int32_t kParticleCount = 10000;

// Just what drawing asks of a host: a frame, a render mode, factors.
class BenchHost final : public HostServices {
 public:
  BenchHost() { frame.Create(kFrameWidth, kFrameHeight); }
  Bitmap frame;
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
  bool IsAnalysisEnabled() override { return false; }
  void ResetRandom() override { state_ = 12345u; }

  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_ = 12345u;
  WideChar folder_[1] = {0};
};

// A soft round sprite: white, alpha falling off towards the rim.
Bitmap MakeSprite() {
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
  return out;
}

// Both drawing forms: ParticleEffect's particles spin (always transformed,
// fade length scaled by the frame rate); SpriteParticleEffect's are
// transformed only with an angle.
enum class Form { kParticle, kSprite };

void DrawWithMotes(benchmark::State& state, Form form, int32_t renderMode) {
  BenchHost host;
  host.renderMode = renderMode;
  Bitmap sprite = MakeSprite();
  const std::vector<Placement> placements = MakePlacements(host);
  SpriteDrawing d;
  d.image = &sprite;
  d.size = static_cast<float>(kSpriteSide) / kFrameWidth;
  d.centered = true;
  d.lifetime = 100;
  d.forceTransformed = form == Form::kParticle;
  d.fadeLength = form == Form::kParticle ? 25.0f * 100 * 0.2f : 100 * 0.2f;
  for (auto _ : state) {
    for (const Placement& p : placements) {
      d.position = Point2(p.x, p.y);
      d.angle = p.angle;
      std::copy(p.color, p.color + 4, d.color);
      d.age = p.age;
      DrawSprite(&host, d);
    }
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
  Bitmap sprite = MakeSprite();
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
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK_CAPTURE(DrawWithMotes, ParticleEffect_smoothing, Form::kParticle, 2)
    ->Name("motes/ParticleEffect/smoothing")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithMotes, SpriteParticleEffect_smoothing, Form::kSprite, 2)
    ->Name("motes/SpriteParticleEffect/smoothing")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithMotes, ParticleEffect_none, Form::kParticle, 0)
    ->Name("motes/ParticleEffect/none")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithMotes, SpriteParticleEffect_none, Form::kSprite, 0)
    ->Name("motes/SpriteParticleEffect/none")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithPixman, bilinear, true)->Name("pixman/bilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWithPixman, nearest, false)->Name("pixman/nearest")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
