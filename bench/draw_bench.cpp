// Drawing cost of 10k sprite particles into an opaque 1920 x 1080 frame, for
// ParticleEffect and SpriteParticleEffect, against pixman compositing the
// same sprites at the same places (OVER, premultiplied source, no mask
// where none is needed, opaque frame: pixman at its best settings).
//
// Cases, each for both filters (bilinear: render mode 2, nearest: mode 0):
// - rotated: every sprite turned by its own angle (pixman's slowest path);
// - aligned: no rotation; bilinear sprites at sub-pixel positions, nearest
//   ones at whole pixels (pixman's fast paths: scaled bilinear, and the
//   plain unscaled blend);
// - uniform: every sprite 64 pixels wide, white (the sprite cache holds one
//   image); varied: each sprite its own size (16 to 96 pixels) and tint, as
//   size variation and colour over life make them (the cache's worst case:
//   more sizes than it keeps). pixman tints through a solid component-alpha
//   mask, its way of scaling each channel.
//
// The effects are made with their own classes and filled by simulating
// frames (which does not draw); then each particle is placed where the
// pixman sprite goes, fully faded in, and only the particles' Draw is
// timed. Every iteration is a new frame: the resampled sprites are dropped
// and the sprite budget is full again, as at each update; the run fails
// unless every sprite was drawn. "nocache" runs resample every particle.
// After the runs the ratios motes / pixman are printed.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/particle.h"
#include "effects/particle_effect.h"
#include "effects/sprite_particle.h"
#include "effects/sprite_particle_effect.h"
#include "model/bitmap.h"
#include "motes/keys.h"
#include "model/numeric.h"
#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "shapes/rect_shape.h"

namespace {

using namespace motes;

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kSpriteSide = 64;
constexpr int32_t kParticleCount = 10000;
// Sides of the varied sprites, in pixels.
constexpr float kSmallestSide = 16.0f;
constexpr float kLargestSide = 96.0f;

// The frame a render starts from: opaque, as the reference host's are.
void PaintFrame(Bitmap& frame) {
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    uint8_t* p = frame.PixelAddress(0, y);
    for (int32_t x = 0; x < frame.GetWidth(); ++x, p += 4) {
      p[0] = 60;
      p[1] = 30;
      p[2] = 20;
      p[3] = 255;
    }
  }
}

Bitmap MakeSprite();

// The benchmarks' host with the frame and the sprite of this program.
class DrawHost final : public bench::BenchHost {
 public:
  DrawHost() : BenchHost(kFrameWidth, kFrameHeight) {
    PaintFrame(frame);
    sprite = MakeSprite();
  }
};

// A soft round sprite: white, alpha falling off towards the rim, with a
// darker core so that tinted runs have dark pixels to recolour.
Bitmap MakeSprite() {
  Bitmap sprite;
  sprite.Create(kSpriteSide, kSpriteSide);
  const float c = (kSpriteSide - 1) / 2.0f;
  for (int32_t y = 0; y < kSpriteSide; ++y) {
    for (int32_t x = 0; x < kSpriteSide; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
      const float a = d >= 1.0f ? 0.0f : 1.0f - d;
      uint8_t* p = sprite.PixelAddress(x, y);
      p[0] = p[1] = p[2] = d < 0.2f ? 80 : 255;
      p[3] = static_cast<uint8_t>(a * 255.0f);
    }
  }
  return sprite;
}



// Pixels of the frame that differ from the painted background.
int64_t LitPixels(const Bitmap& frame) {
  int64_t lit = 0;
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      const uint8_t* p = frame.PixelAddress(x, y);
      if (p[0] != 60 || p[1] != 30 || p[2] != 20) ++lit;
    }
  }
  return lit;
}

// Whether one sprite, drawn alone into a clean frame, changed about the
// pixels of its disc (π/4 · side², give or take its soft rim): both sides
// must draw sprites of the same size for the times to compare, and the lit
// share of the whole frame cannot tell (the sprites cover it many times).
bool DrewOneSpriteOfItsSize(int64_t lit, float side) {
  const double disc = 3.14159265358979 / 4.0 * side * side;
  const auto pixels = static_cast<double>(lit);
  return pixels > 0.8 * disc && pixels < 1.2 * disc;
}

// Share of frame pixels the sprites changed: both sides must draw the same
// picture for the times to compare.
double LitShare(const Bitmap& frame) {
  return static_cast<double>(LitPixels(frame)) / (static_cast<double>(frame.GetWidth()) * frame.GetHeight());
}

enum class Filter { kBilinear, kNearest };
enum class Turn { kRotated, kAligned };
enum class Sizes { kUniform, kVaried };

struct Case {
  Filter filter;
  Turn turn;
  Sizes sizes;
  std::string Name() const {
    return std::string(filter == Filter::kBilinear ? "bilinear" : "nearest") +
           (turn == Turn::kRotated ? "/rotated" : "/aligned") +
           (sizes == Sizes::kUniform ? "/uniform" : "/varied");
  }
};

struct Placement {
  // Centre in frame pixels.
  float x, y, angle;
  // Pixels across.
  float side;
  // red, green, blue, alpha
  uint8_t color[4];
};

std::vector<Placement> MakePlacements(DrawHost& host, const Case& c) {
  std::vector<Placement> out(kParticleCount);
  // Sizes and tints from their own sequence, so that the placements are the
  // same in every case.
  uint32_t state = 987654321u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (Placement& p : out) {
    p.x = host.Next() * kFrameWidth;
    p.y = host.Next() * kFrameHeight;
    p.angle = host.Next() * 360.0f;
    p.side = kSmallestSide + next() * (kLargestSide - kSmallestSide);
    p.color[0] = static_cast<uint8_t>(128 + next() * 127);
    p.color[1] = static_cast<uint8_t>(64 + next() * 191);
    p.color[2] = 255;
    p.color[3] = static_cast<uint8_t>(192 + next() * 63);
    if (c.sizes == Sizes::kUniform) {
      p.side = kSpriteSide;
      p.color[0] = p.color[1] = p.color[2] = p.color[3] = 255;
    }
    if (c.turn == Turn::kAligned) p.angle = 0.0f;
    if (c.filter == Filter::kNearest && c.turn == Turn::kAligned) {
      // Whole pixels: the centre half a side from a pixel corner.
      const float whole = std::floor(p.side + 0.5f);
      p.side = whole;
      p.x = std::floor(p.x) + whole / 2.0f;
      p.y = std::floor(p.y) + whole / 2.0f;
    }
  }
  return out;
}

template <class Object>
void Set(Object& object, const char* key, float value) {
  object.SetProperty(key, &value);
}

using bench::SetFlag;

// Fills an effect with kParticleCount particles by simulating frames from a
// full-frame area emitter, then gives each one a placement.
template <class Effect, class Record>
void Fill(Effect& fx, const std::vector<Placement>& placements) {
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
    p->position = Point2(at.x / kFrameWidth, at.y / kFrameHeight);
    p->size = at.side / kFrameWidth;
    p->angle = at.angle;
    // A spinning Particle draws transformed even at angle 0.
    p->spin = 0.0f;
    for (int c = 0; c < 4; ++c) p->color[c] = at.color[c];
    p->age = p->lifetime / 2;
  }
}

template <class Effect, class Record>
void DrawWithMotes(benchmark::State& state, const Case& c, bool caching) {
  DrawHost host;
  host.renderMode = c.filter == Filter::kBilinear ? 2 : 0;
  const std::vector<Placement> placements = MakePlacements(host, c);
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
  Fill<Effect, Record>(fx, placements);
  if (fx.GetLiveCount() != kParticleCount) {
    state.SkipWithError("the effect did not fill up");
    return;
  }
  fx.StartSpriteFrame();
  fx.Particles().front()->Draw();
  if (!DrewOneSpriteOfItsSize(LitPixels(host.frame), placements.front().side)) {
    state.SkipWithError("a sprite does not come out at its size");
    return;
  }
  PaintFrame(host.frame);
  for (auto _ : state) {
    // A new drawn frame, as every update starts it: nothing resampled kept
    // from the last one, the sprite budget full.
    fx.StartSpriteFrame();
    for (ParticleBase* p : fx.Particles()) p->Draw();
    benchmark::DoNotOptimize(host.frame.GetBits());
    benchmark::ClobberMemory();
    if (fx.SpritePixelBudget()->Drawn() != kParticleCount) {
      state.SkipWithError("not every sprite was drawn");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kParticleCount);
  state.counters["lit"] = LitShare(host.frame);
}

// The sprite premultiplied once, as pixman wants its sources.
std::vector<uint32_t> PremultipliedSprite(const Bitmap& sprite) {
  std::vector<uint32_t> words(static_cast<std::size_t>(sprite.GetWidth()) * sprite.GetHeight());
  for (int32_t y = 0; y < sprite.GetHeight(); ++y) {
    for (int32_t x = 0; x < sprite.GetWidth(); ++x) {
      const uint8_t* p = sprite.PixelAddress(x, y);
      const uint32_t a = p[3];
      auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
      words[static_cast<std::size_t>(y * sprite.GetWidth() + x)] =
          a << 24 | mul(p[2]) << 16 | mul(p[1]) << 8 | mul(p[0]);
    }
  }
  return words;
}

// Everything about each sprite that pixman can be told before the frame is
// set up outside the timing, so that only its compositing is measured: one
// source image per sprite over the shared pixels, with its transform (none
// where the sprite lands on whole pixels unscaled) and filter, and its tint
// mask.
struct PixmanSprite {
  pixman_image_t* source = nullptr;
  pixman_image_t* mask = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
};

PixmanSprite PlacePixmanSprite(uint32_t* pixels, const Placement& p, const Case& c) {
  PixmanSprite out;
  out.source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSide, kSpriteSide, pixels, kSpriteSide * 4);
  pixman_image_set_filter(out.source, c.filter == Filter::kBilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                          nullptr, 0);
  // Destination box: the sprite's bounding box, one pixel of margin for the
  // bilinear reach; the transform maps box pixels to sprite pixels.
  const double r = static_cast<double>(p.angle) * M_PI / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  const double half = p.side * (std::fabs(cs) + std::fabs(sn)) / 2.0;
  const int32_t margin = c.filter == Filter::kBilinear ? 1 : 0;
  out.left = static_cast<int32_t>(std::floor(p.x - half)) - margin;
  out.top = static_cast<int32_t>(std::floor(p.y - half)) - margin;
  out.width = static_cast<int32_t>(std::ceil(p.x + half)) + margin - out.left;
  out.height = static_cast<int32_t>(std::ceil(p.y + half)) + margin - out.top;
  const double k = kSpriteSide / static_cast<double>(p.side);
  pixman_f_transform ft;
  pixman_f_transform_init_identity(&ft);
  pixman_f_transform_translate(&ft, nullptr, static_cast<double>(out.left) - p.x, static_cast<double>(out.top) - p.y);
  if (c.turn == Turn::kRotated) pixman_f_transform_rotate(&ft, nullptr, cs, -sn);
  pixman_f_transform_scale(&ft, nullptr, k, k);
  pixman_f_transform_translate(&ft, nullptr, kSpriteSide / 2.0, kSpriteSide / 2.0);
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &ft);
  pixman_transform identity;
  pixman_transform_init_identity(&identity);
  const bool unmoved = std::memcmp(&t, &identity, sizeof t) == 0;
  if (!unmoved) pixman_image_set_transform(out.source, &t);
  if (c.sizes == Sizes::kVaried) {
    // Each channel scaled by the tint and by its alpha: a premultiplied
    // solid colour applied per component.
    const auto channel = [&p](int i) { return static_cast<uint16_t>(p.color[i] * p.color[3] / 255 * 257); };
    const pixman_color_t colour = {channel(0), channel(1), channel(2), static_cast<uint16_t>(p.color[3] * 257)};
    out.mask = pixman_image_create_solid_fill(&colour);
    pixman_image_set_component_alpha(out.mask, 1);
  }
  return out;
}

void DrawWithPixman(benchmark::State& state, const Case& c) {
  DrawHost host;
  const std::vector<Placement> placements = MakePlacements(host, c);
  std::vector<uint32_t> srcPixels = PremultipliedSprite(host.sprite);
  // The frame is opaque and its alpha is never read: x8r8g8b8 lets pixman
  // skip the alpha arithmetic, as our blend code 0 does.
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, kFrameWidth, kFrameHeight, reinterpret_cast<uint32_t*>(host.frame.GetBits()),
      host.frame.GetStride());
  std::vector<PixmanSprite> sprites;
  for (const Placement& p : placements) sprites.push_back(PlacePixmanSprite(srcPixels.data(), p, c));
  const PixmanSprite& first = sprites.front();
  pixman_image_composite32(PIXMAN_OP_OVER, first.source, first.mask, dst, 0, 0, 0, 0, first.left, first.top,
                           first.width, first.height);
  const bool sized = DrewOneSpriteOfItsSize(LitPixels(host.frame), placements.front().side);
  PaintFrame(host.frame);
  for (auto _ : state) {
    if (!sized) {
      state.SkipWithError("a sprite does not come out at its size");
      break;
    }
    for (const PixmanSprite& s : sprites) {
      pixman_image_composite32(PIXMAN_OP_OVER, s.source, s.mask, dst, 0, 0, 0, 0, s.left, s.top, s.width,
                               s.height);
    }
    benchmark::DoNotOptimize(host.frame.GetBits());
    benchmark::ClobberMemory();
  }
  for (const PixmanSprite& s : sprites) {
    pixman_image_unref(s.source);
    if (s.mask != nullptr) pixman_image_unref(s.mask);
  }
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kParticleCount);
  state.counters["lit"] = LitShare(host.frame);
}

void PrintRatios(const bench::RatioReporter& reporter, const std::vector<Case>& cases) {
  std::printf("\nratio of drawing time, motes / pixman (10k sprites, opaque 1920x1080 frame):\n");
  for (const Case& c : cases) {
    for (const char* type : {"ParticleEffect", "SpriteParticleEffect"}) {
      const std::string ours = std::string("motes/") + type + "/" + c.Name();
      const std::string theirs = "pixman/" + c.Name();
      const double a = reporter.Time(ours), b = reporter.Time(theirs);
      if (a <= 0 || b <= 0) continue;
      std::printf("  %-52s / %-26s = %.2f\n", ours.c_str(), theirs.c_str(), a / b);
    }
  }
  std::printf("\nratio of drawing time, with / without the resampled-sprite cache:\n");
  for (const auto& [name, time] : reporter.Times()) {
    const std::string::size_type at = name.find("/nocache");
    if (at == std::string::npos || time <= 0) continue;
    const std::string cached = name.substr(0, at) + name.substr(at + 8);
    const double c = reporter.Time(cached);
    if (c <= 0) continue;
    std::printf("  %-52s = %.2f\n", cached.c_str(), c / time);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Filter f : {Filter::kBilinear, Filter::kNearest}) {
    for (const Turn t : {Turn::kRotated, Turn::kAligned}) {
      for (const Sizes s : {Sizes::kUniform, Sizes::kVaried}) cases.push_back({f, t, s});
    }
  }
  return cases;
}

template <class Effect, class Record>
void Register(const char* typeName, const Case& c) {
  for (const bool caching : {true, false}) {
    const std::string name = std::string("motes/") + typeName + "/" + c.Name() + (caching ? "" : "/nocache");
    bench::AddMinStatistic(benchmark::RegisterBenchmark(name.c_str(), [c, caching](benchmark::State& s) {
      DrawWithMotes<Effect, Record>(s, c, caching);
    }))->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cases = AllCases();
  for (const Case& c : cases) {
    bench::AddMinStatistic(benchmark::RegisterBenchmark(("pixman/" + c.Name()).c_str(), [c](benchmark::State& s) {
      DrawWithPixman(s, c);
    }))->Unit(benchmark::kMillisecond);
    Register<ParticleEffect, Particle>("ParticleEffect", c);
    Register<SpriteParticleEffect, SpriteParticle>("SpriteParticleEffect", c);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, cases);
  benchmark::Shutdown();
  return 0;
}
