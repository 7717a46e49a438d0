// Drawing cost of 10k sprite particles into an opaque 1920 x 1080 frame, for
// ParticleEffect and SpriteParticleEffect, against pixman drawing the same
// picture: the same sprites at the same places, composited OVER from
// premultiplied sources into an opaque frame (x8r8g8b8: pixman at its best
// settings).
//
// Cases, each for both filters (bilinear: render mode 2, nearest: mode 0):
// - rotated: every sprite turned by its own angle (pixman's slowest path);
// - aligned: no rotation; bilinear sprites at sub-pixel positions, nearest
//   ones at whole pixels (pixman's fast paths: scaled bilinear, and the
//   plain unscaled blend);
// - uniform: every sprite 64 pixels wide, white (the sprite cache holds one
//   image); varied: each sprite its own size (16 to 96 pixels) and tint, as
//   size variation and colour over life make them (the cache's worst case:
//   more sizes than it keeps).
//
// A tinted sprite is recoloured before it is composited, on both sides and
// inside the timing: each channel scaled by the particle colour, then the
// dark pixels (the sprite's core) given the dark colour. pixman makes that
// image in a scratch sprite (the rim composited SRC through a solid
// component-alpha mask of the colour, the dark colour added through the
// core's alpha), then composites the scratch sprite OVER the frame. (A
// component-alpha mask used in the frame composite itself would scale the
// frame by 1 − alpha·tint per channel, which whitens every overlap: another
// picture.)
//
// Before anything is timed, each case draws one whole frame on both sides
// from the same background and the two frames are compared pixel by pixel;
// the mean and largest differences are printed beside the ratios, and a
// case whose pictures differ fails. Every iteration is then a new frame:
// the resampled sprites are dropped and the sprite budget is full again, as
// at each update; the run fails unless every sprite was drawn. "nocache"
// runs resample every particle. After the runs the ratios motes / pixman
// are printed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <pixman.h>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "effects/effect_constants.h"
#include "effects/particle.h"
#include "effects/particle_effect.h"
#include "effects/sprite_drawing.h"
#include "effects/sprite_particle.h"
#include "effects/sprite_particle_effect.h"
#include "model/bitmap.h"
#include "model/numeric.h"
#include "motes/keys.h"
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

// How far one frame is from another, over the colour bytes of every pixel
// (the frames are opaque; pixman leaves x8r8g8b8's unused byte alone).
struct Difference {
  double mean = 0.0;
  int32_t largest = 0;
  // Share of colour bytes more than 8 levels apart.
  double farShare = 0.0;
};

Difference Compare(const Bitmap& a, const Bitmap& b) {
  Difference d;
  int64_t total = 0, far = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    const uint8_t* p = a.PixelAddress(0, y);
    const uint8_t* q = b.PixelAddress(0, y);
    for (int32_t x = 0; x < a.GetWidth(); ++x, p += 4, q += 4) {
      for (int c = 0; c < 3; ++c) {
        const int32_t e = std::abs(static_cast<int32_t>(p[c]) - q[c]);
        total += e;
        far += e > 8 ? 1 : 0;
        d.largest = std::max(d.largest, e);
      }
    }
  }
  const double bytes = 3.0 * a.GetWidth() * a.GetHeight();
  d.mean = static_cast<double>(total) / bytes;
  d.farShare = static_cast<double>(far) / bytes;
  return d;
}

// The same picture: the two sides filter and round differently. motes
// resamples a sprite to its size first and then decides which of the
// resampled pixels are dark, pixman samples the 64-pixel sprite, whose dark
// core is decided beforehand, through its transform; byte products round
// differently. That moves sprite rims and the rims of the dark cores by a
// few levels and, at 10k overlapping sprites, a few percent of the bytes
// (on sharp edges) by more: measured, a mean of 0.2 levels for the white
// sprites and 0.7 to 1.9 for the tinted ones. Another tint rule (a
// component-alpha mask in the frame composite: a mean of about 40) or a
// sprite out of place is far outside.
bool SamePicture(const Difference& d) { return d.mean <= 2.5 && d.farShare <= 0.04; }

enum class Filter { kBilinear, kNearest };
enum class Turn { kRotated, kAligned };
enum class Sizes { kUniform, kVaried };

struct Case {
  Filter filter;
  Turn turn;
  Sizes sizes;
  std::string Name() const {
    return std::string(filter == Filter::kBilinear ? "bilinear" : "nearest") +
           (turn == Turn::kRotated ? "/rotated" : "/aligned") + (sizes == Sizes::kUniform ? "/uniform" : "/varied");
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

// Uniform in [0, 1) from a linear congruential stream.
class Stream {
 public:
  explicit Stream(uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_;
};

// The same placements on both sides and in every case (sizes and tints
// from a stream of their own).
std::vector<Placement> MakePlacements(const Case& c) {
  std::vector<Placement> out(kParticleCount);
  Stream places(12345u), looks(987654321u);
  for (Placement& p : out) {
    p.x = places.Next() * kFrameWidth;
    p.y = places.Next() * kFrameHeight;
    p.angle = places.Next() * 360.0f;
    p.side = kSmallestSide + looks.Next() * (kLargestSide - kSmallestSide);
    p.color[0] = static_cast<uint8_t>(128 + looks.Next() * 127);
    p.color[1] = static_cast<uint8_t>(64 + looks.Next() * 191);
    // Blue kept: see DarkUnderEveryTint.
    p.color[2] = 255;
    p.color[3] = static_cast<uint8_t>(192 + looks.Next() * 63);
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

// One side of a case: draws the whole frame of its sprites; Error() says
// why it cannot (empty when it can).
class Drawing {
 public:
  virtual ~Drawing() = default;
  virtual void Draw() = 0;
  // Whether the last Draw did all the work (every sprite drawn).
  virtual bool DidAll() const = 0;
  virtual const Bitmap& Frame() const = 0;
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};

template <class Effect, class Record>
class MotesDrawing final : public Drawing {
 public:
  MotesDrawing(const Case& c, bool caching) : shape_(&host_, &host_), fx_(&host_, &host_) {
    host_.renderMode = c.filter == Filter::kBilinear ? 2 : 0;
    const std::vector<Placement> placements = MakePlacements(c);
    Set(shape_, kPositionX, 0.5f);
    Set(shape_, kPositionY, 0.5f);
    Set(shape_, kWidth, 1.0f);
    Set(shape_, kHeight, 1.0f);
    float outline;
    SetSlotBits(&outline, 0);  // births anywhere inside the rectangle
    shape_.SetProperty(kOutline, &outline);
    // Centred on the position, as the pixman sprites are.
    SetFlag(fx_, kCentered, 1);
    fx_.SetShape(&shape_);
    fx_.SetSpriteCaching(caching);
    Fill<Effect, Record>(fx_, placements);
    if (fx_.GetLiveCount() != kParticleCount) error_ = "the effect did not fill up";
  }
  void Draw() override {
    // A new drawn frame, as every update starts it: nothing resampled kept
    // from the last one, the sprite budget full.
    fx_.StartSpriteFrame();
    for (ParticleBase* p : fx_.Particles()) p->Draw();
  }
  bool DidAll() const override { return const_cast<Effect&>(fx_).SpritePixelBudget()->Drawn() == kParticleCount; }
  const Bitmap& Frame() const override { return host_.frame; }

 private:
  DrawHost host_;
  RectShape shape_;
  Effect fx_;
};

// The sprite premultiplied once, as pixman wants its sources; `keep`
// chooses the pixels that stay (the others transparent).
template <class Keep>
std::vector<uint32_t> PremultipliedSprite(const Bitmap& sprite, Keep keep) {
  std::vector<uint32_t> words(static_cast<std::size_t>(sprite.GetWidth()) * sprite.GetHeight());
  for (int32_t y = 0; y < sprite.GetHeight(); ++y) {
    for (int32_t x = 0; x < sprite.GetWidth(); ++x) {
      const uint8_t* p = sprite.PixelAddress(x, y);
      if (!keep(p)) continue;
      const uint32_t a = p[3];
      auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
      words[static_cast<std::size_t>(y * sprite.GetWidth() + x)] =
          a << 24 | mul(p[2]) << 16 | mul(p[1]) << 8 | mul(p[0]);
    }
  }
  return words;
}

// The pixels the dark-pixel rule recolours under every tint of the varied
// cases: their tints keep blue (factor 255) and can only darken green and
// red, and the sprite is grey, so a pixel is dark after the tint exactly
// when its own bytes are within the bound (the sprite's core).
bool DarkUnderEveryTint(const uint8_t* p) {
  constexpr int32_t bound = effect_constants::kDarkPixelBound;
  return p[0] <= bound && p[1] <= bound && p[2] <= bound && p[3] != 0;
}

// pixman's 16-bit colour of premultiplied 8-bit channels.
pixman_color_t PixmanColour(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha) {
  return {static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257), static_cast<uint16_t>(blue * 257),
          static_cast<uint16_t>(alpha * 257)};
}

// Everything about each sprite that pixman can be told before the frame is
// set up outside the timing, so that only its work is measured: one source
// image per sprite with its transform (none where the sprite lands on whole
// pixels unscaled) and filter, over the shared pixels or, for a tinted
// sprite, over the scratch sprite it is recoloured into; and its tint.
struct PixmanSprite {
  pixman_image_t* source = nullptr;
  // Tinted sprites: the colour as a solid component-alpha mask, and the
  // dark colour at the tint's alpha.
  pixman_image_t* tint = nullptr;
  pixman_image_t* dark = nullptr;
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
    // The module's tint of this colour: channel factors and dark colour.
    const uint8_t rgba[4] = {p.color[0], p.color[1], p.color[2], p.color[3]};
    const pixels::PixelTint tint = SpriteTint(rgba);
    const uint32_t fa = tint.factors[3];
    // Each premultiplied channel times its factor and the alpha factor.
    const auto scaled = [fa](uint32_t f) { return (f * fa + 127) / 255; };
    const pixman_color_t factors =
        PixmanColour(scaled(tint.factors[0]), scaled(tint.factors[1]), scaled(tint.factors[2]), fa);
    out.tint = pixman_image_create_solid_fill(&factors);
    pixman_image_set_component_alpha(out.tint, 1);
    const pixman_color_t dark = PixmanColour(scaled(tint.dark[0]), scaled(tint.dark[1]), scaled(tint.dark[2]), fa);
    out.dark = pixman_image_create_solid_fill(&dark);
  }
  return out;
}

class PixmanDrawing final : public Drawing {
 public:
  explicit PixmanDrawing(const Case& c) {
    // The rim (every pixel but the dark ones) and the core's alpha: a
    // tinted sprite is the rim through the tint plus the dark colour
    // through the core.
    rim_ = PremultipliedSprite(host_.sprite,
                               [&c](const uint8_t* p) { return c.sizes == Sizes::kUniform || !DarkUnderEveryTint(p); });
    for (int32_t y = 0; y < kSpriteSide; ++y) {
      for (int32_t x = 0; x < kSpriteSide; ++x) {
        const uint8_t* p = host_.sprite.PixelAddress(x, y);
        core_[static_cast<std::size_t>(y * kSpriteSide + x)] = DarkUnderEveryTint(p) ? p[3] : 0;
      }
    }
    rimImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSide, kSpriteSide, rim_.data(), kSpriteSide * 4);
    coreImage_ = pixman_image_create_bits(PIXMAN_a8, kSpriteSide, kSpriteSide,
                                          reinterpret_cast<uint32_t*>(core_.data()), kSpriteSide);
    scratchImage_ =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSide, kSpriteSide, scratch_.data(), kSpriteSide * 4);
    // The frame is opaque and its alpha is never read: x8r8g8b8 lets
    // pixman skip the alpha arithmetic, as our blend code 0 does.
    frame_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kFrameWidth, kFrameHeight,
                                      reinterpret_cast<uint32_t*>(host_.frame.GetBits()), host_.frame.GetStride());
    uint32_t* pixels = c.sizes == Sizes::kVaried ? scratch_.data() : rim_.data();
    for (const Placement& p : MakePlacements(c)) sprites_.push_back(PlacePixmanSprite(pixels, p, c));
  }
  ~PixmanDrawing() override {
    for (const PixmanSprite& s : sprites_) {
      pixman_image_unref(s.source);
      if (s.tint != nullptr) pixman_image_unref(s.tint);
      if (s.dark != nullptr) pixman_image_unref(s.dark);
    }
    for (pixman_image_t* image : {rimImage_, coreImage_, scratchImage_, frame_}) pixman_image_unref(image);
  }
  PixmanDrawing(const PixmanDrawing&) = delete;
  PixmanDrawing& operator=(const PixmanDrawing&) = delete;

  void Draw() override {
    drawn_ = 0;
    for (const PixmanSprite& s : sprites_) {
      if (s.tint != nullptr) {
        pixman_image_composite32(PIXMAN_OP_SRC, rimImage_, s.tint, scratchImage_, 0, 0, 0, 0, 0, 0, kSpriteSide,
                                 kSpriteSide);
        pixman_image_composite32(PIXMAN_OP_ADD, s.dark, coreImage_, scratchImage_, 0, 0, 0, 0, 0, 0, kSpriteSide,
                                 kSpriteSide);
      }
      pixman_image_composite32(PIXMAN_OP_OVER, s.source, nullptr, frame_, 0, 0, 0, 0, s.left, s.top, s.width, s.height);
      ++drawn_;
    }
  }
  bool DidAll() const override { return drawn_ == static_cast<int32_t>(sprites_.size()); }
  const Bitmap& Frame() const override { return host_.frame; }

 private:
  DrawHost host_;
  std::vector<uint32_t> rim_;
  std::vector<uint8_t> core_ = std::vector<uint8_t>(kSpriteSide * kSpriteSide);
  std::vector<uint32_t> scratch_ = std::vector<uint32_t>(kSpriteSide * kSpriteSide);
  pixman_image_t* rimImage_ = nullptr;
  pixman_image_t* coreImage_ = nullptr;
  pixman_image_t* scratchImage_ = nullptr;
  pixman_image_t* frame_ = nullptr;
  std::vector<PixmanSprite> sprites_;
  int32_t drawn_ = 0;
};

// Each side's frame against pixman's, by benchmark name; filled before
// anything is timed.
std::map<std::string, Difference>& Differences() {
  static std::map<std::string, Difference> differences;
  return differences;
}

// Times whole frames of one side; fails when its picture is not pixman's
// or a frame leaves work undone.
void Run(benchmark::State& state, Drawing& drawing, const std::string& name) {
  if (!drawing.Error().empty()) {
    state.SkipWithError(drawing.Error().c_str());
    return;
  }
  const auto found = Differences().find(name);
  if (found != Differences().end() && !SamePicture(found->second)) {
    state.SkipWithError("the frame differs from pixman's");
    return;
  }
  for (auto _ : state) {
    drawing.Draw();
    benchmark::DoNotOptimize(drawing.Frame().GetBits());
    benchmark::ClobberMemory();
    if (!drawing.DidAll()) {
      state.SkipWithError("not every sprite was drawn");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kParticleCount);
  if (found != Differences().end()) {
    state.counters["mean_diff"] = found->second.mean;
    state.counters["max_diff"] = found->second.largest;
  }
}

template <class Effect, class Record>
std::unique_ptr<Drawing> MakeMotes(const Case& c, bool caching) {
  return std::make_unique<MotesDrawing<Effect, Record>>(c, caching);
}
using Factory = std::unique_ptr<Drawing> (*)(const Case&, bool);

struct Side {
  const char* type;
  Factory make;
};
const Side kSides[] = {{"ParticleEffect", MakeMotes<ParticleEffect, Particle>},
                       {"SpriteParticleEffect", MakeMotes<SpriteParticleEffect, SpriteParticle>}};

std::string MotesName(const char* type, const Case& c, bool caching) {
  return std::string("motes/") + type + "/" + c.Name() + (caching ? "" : "/nocache");
}

// One frame of every side of every case from the painted background,
// compared with pixman's.
void ComparePictures(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    PixmanDrawing pixman(c);
    pixman.Draw();
    for (const Side& side : kSides) {
      for (const bool caching : {true, false}) {
        const std::unique_ptr<Drawing> ours = side.make(c, caching);
        if (!ours->Error().empty()) continue;
        ours->Draw();
        const std::string name = MotesName(side.type, c, caching);
        const Difference d = Compare(ours->Frame(), pixman.Frame());
        Differences()[name] = d;
        std::printf("frame of %-60s against pixman's: mean %.2f, max %d, %.3f%% > 8%s\n", name.c_str(), d.mean,
                    d.largest, 100.0 * d.farShare, SamePicture(d) ? "" : "  (a different picture)");
      }
    }
  }
}

void PrintRatios(const bench::RatioReporter& reporter, const std::vector<Case>& cases) {
  std::printf(
      "\nratio of drawing time, motes / pixman (10k sprites, opaque 1920x1080 frame), and how far the two\n"
      "frames are apart (colour bytes: mean and largest difference, share more than 8 levels apart):\n");
  for (const Case& c : cases) {
    for (const Side& side : kSides) {
      const std::string ours = MotesName(side.type, c, true);
      const std::string theirs = "pixman/" + c.Name();
      const double a = reporter.Time(ours), b = reporter.Time(theirs);
      if (a <= 0 || b <= 0) continue;
      const Difference& d = Differences()[ours];
      std::printf("  %-52s / %-26s = %.2f   (frames: mean %.2f, max %d, %.3f%% > 8)\n", ours.c_str(), theirs.c_str(),
                  a / b, d.mean, d.largest, 100.0 * d.farShare);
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

void Register(const std::string& name, std::function<std::unique_ptr<Drawing>()> make) {
  bench::AddMinStatistic(benchmark::RegisterBenchmark(name.c_str(), [name, make](benchmark::State& s) {
    const std::unique_ptr<Drawing> drawing = make();
    Run(s, *drawing, name);
  }))->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cases = AllCases();
  for (const Case& c : cases) {
    Register("pixman/" + c.Name(), [c] { return std::unique_ptr<Drawing>(new PixmanDrawing(c)); });
    for (const Side& side : kSides) {
      for (const bool caching : {true, false}) {
        Register(MotesName(side.type, c, caching), [c, side, caching] { return side.make(c, caching); });
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ComparePictures(cases);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, cases);
  benchmark::Shutdown();
  return 0;
}
