// The per-frame cache of resampled sprites: what it keeps and its bounds,
// that drawing through it gives the same bytes as resampling every particle,
// and that the effects drop it whenever the images may have changed.
#include "effects/sprite_cache.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "effects/sprite_drawing.h"
#include "effects/sprite_particle.h"
#include "motes/attach_image_record.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// Colour and alpha varying across the image, so that every filter and size
// gives distinct bytes.
Bitmap Pattern(int32_t width, int32_t height, int32_t phase) {
  Bitmap b;
  b.Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = b.PixelAddress(x, y);
      // The casts wrap at 256. Each channel scales the phase differently, so two images of the
      // same size but another phase have different bytes and can't be mistaken for one another.
      p[0] = static_cast<uint8_t>(x * 37 + phase * 11);
      p[1] = static_cast<uint8_t>(y * 53 + phase * 7);
      p[2] = static_cast<uint8_t>((x ^ y) * 29 + phase);
      // Some dark pixels, so that the dark-pixel walk has work.
      if ((x + y + phase) % 5 == 0) p[0] = p[1] = p[2] = 20;
      // Every fourth diagonal is fully transparent; elsewhere alpha is 120 plus a remainder of at
      // most 135, so it stays within 120..255 and doesn't wrap.
      p[3] = static_cast<uint8_t>((x + y) % 4 == 0 ? 0 : 120 + (x * y + phase) % 136);
    }
  }
  return b;
}

// Compares width × 4 bytes of each row instead of the whole buffers, so images with different
// strides can still be equal. Two images without rows count as equal.
bool SameBytes(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<std::size_t>(a.GetWidth()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

// Takes a copy of stride × height bytes, row padding included, so the result stays valid when the
// next run paints over the same frame. Compare only snapshots of frames with the same size and
// stride.
std::vector<uint8_t> FrameBytes(RecordingHost& host) {
  const Bitmap& f = host.Frame();
  const uint8_t* bits = f.GetBits();
  return std::vector<uint8_t>(bits, bits + static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
}

// Overwrites all four bytes of each pixel, so nothing from an earlier run or frame survives and
// two runs start from identical bytes. The frame number shifts only the first channel.
void PaintBackground(RecordingHost& host, int32_t frame) {
  Bitmap& f = host.Frame();
  for (int32_t y = 0; y < f.GetHeight(); ++y) {
    for (int32_t x = 0; x < f.GetWidth(); ++x) {
      uint8_t* p = f.PixelAddress(x, y);
      p[0] = static_cast<uint8_t>(x + frame);
      p[1] = static_cast<uint8_t>(y * 2);
      p[2] = static_cast<uint8_t>(60 + (x ^ y) % 50);
      // Alpha runs from 100 to 249, neither transparent nor opaque, so a blend that reads or
      // writes the frame's alpha shows up in the comparison.
      p[3] = static_cast<uint8_t>(100 + (x + y) % 150);
    }
  }
}

// --- the cache on its own ---

TEST(SpriteCacheTest, KeepsOneImagePerSourceSizeFilterAndSmoothing) {
  Bitmap source = Pattern(16, 12, 0);
  // Same size as the source but other pixels: a cache that ignored which image was asked for would
  // return the wrong bytes.
  Bitmap other = Pattern(16, 12, 3);
  SpriteCache cache;
  Bitmap spare;
  struct Case {
    const Bitmap* image;
    int32_t width, height, filter;
    bool smoothing;
  };
  // The second case is the base, and each of the others differs from it in exactly one part of the
  // key: smoothing, filter, height, width or image. Leaving any one of these out of the lookup
  // makes two cases share an image and fails the test.
  const Case cases[] = {
      {&source, 7, 5, kResampleDefault, false}, {&source, 7, 5, kResampleDefault, true},
      {&source, 7, 5, kResampleArea, true},     {&source, 7, 6, kResampleDefault, true},
      {&source, 8, 5, kResampleDefault, true},  {&other, 7, 5, kResampleDefault, true},
  };
  std::vector<const Bitmap*> kept;
  for (const Case& c : cases) {
    // Smoothing isn't an argument of Resampled but a setting of the image, so it has to be set
    // just before the call. The cast is allowed because the bitmaps themselves aren't const.
    const_cast<Bitmap*>(c.image)->SetSmoothing(c.smoothing);
    const Bitmap* got = cache.Resampled(*c.image, c.width, c.height, c.filter, spare);
    ASSERT_NE(got, nullptr);
    // Getting the spare back would mean that the image was made but not kept.
    EXPECT_NE(got, &spare);
    Bitmap expected;
    ASSERT_TRUE(c.image->Resample(expected, c.width, c.height, c.filter));
    EXPECT_TRUE(SameBytes(*got, expected));
    EXPECT_FALSE(got->GetSmoothing());  // as a freshly resampled image
    kept.push_back(got);
  }
  EXPECT_EQ(cache.EntryCount(), std::size(cases));
  // Asked again: the same kept images, whatever was asked in between.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The first loop left the source with smoothing on, so case 0 would ask for another key unless
    // its own setting were restored here.
    const_cast<Bitmap*>(c.image)->SetSmoothing(c.smoothing);
    EXPECT_EQ(cache.Resampled(*c.image, c.width, c.height, c.filter, spare), kept[i]) << i;
  }
  EXPECT_EQ(cache.EntryCount(), std::size(cases));

  // The same Bitmap showing other pixels (a new attachment) is another key.
  Bitmap pixels = Pattern(16, 12, 9);
  // Size, filter and smoothing now match case 0, whose image is still kept. A cache that told
  // images apart by the Bitmap object alone would return that old sprite here.
  source.Attach(pixels.GetBits(), 16, 12, pixels.GetStride());
  source.SetSmoothing(false);
  const Bitmap* fresh = cache.Resampled(source, 7, 5, kResampleDefault, spare);
  Bitmap expected;
  pixels.Resample(expected, 7, 5, kResampleDefault);
  EXPECT_TRUE(SameBytes(*fresh, expected));

  cache.Clear();
  EXPECT_EQ(cache.EntryCount(), 0u);
  EXPECT_EQ(cache.ByteCount(), 0u);
}

// Three ways to fail: a source without pixels, a zero width and a negative height. Each gives null
// and leaves both counts at zero, so a failure uses up none of the cache's room.
TEST(SpriteCacheTest, FailedResamplesAreNotKept) {
  SpriteCache cache;
  Bitmap spare, empty;
  Bitmap source = Pattern(4, 4, 0);
  EXPECT_EQ(cache.Resampled(empty, 3, 3, kResampleDefault, spare), nullptr);
  EXPECT_EQ(cache.Resampled(source, 0, 3, kResampleDefault, spare), nullptr);
  EXPECT_EQ(cache.Resampled(source, 3, -2, kResampleArea, spare), nullptr);
  EXPECT_EQ(cache.EntryCount(), 0u);
  EXPECT_EQ(cache.ByteCount(), 0u);
}

TEST(SpriteCacheTest, StopsKeepingAtTheEntryAndByteBounds) {
  Bitmap source = Pattern(8, 8, 1);
  SpriteCache cache;
  Bitmap spare;
  // Six more sizes than the cache may hold, so both sides of the entry bound are exercised.
  const int32_t sizes = static_cast<int32_t>(SpriteCache::kMaxEntries) + 6;
  std::vector<const Bitmap*> kept;
  // Only the width changes, which makes each request a new key. The bytes are checked within the
  // same pass because, past the bound, the result lies in the spare, which the next request
  // overwrites.
  for (int32_t w = 1; w <= sizes; ++w) {
    const Bitmap* got = cache.Resampled(source, w, 3, kResampleDefault, spare);
    ASSERT_NE(got, nullptr);
    Bitmap expected;
    source.Resample(expected, w, 3, kResampleDefault);
    EXPECT_TRUE(SameBytes(*got, expected)) << w;
    if (w <= static_cast<int32_t>(SpriteCache::kMaxEntries)) {
      EXPECT_NE(got, &spare);
      kept.push_back(got);
    } else {
      EXPECT_EQ(got, &spare) << w;
    }
  }
  EXPECT_EQ(cache.EntryCount(), SpriteCache::kMaxEntries);
  // The kept images did not move while the list filled.
  for (int32_t w = 1; w <= static_cast<int32_t>(SpriteCache::kMaxEntries); ++w) {
    // A full cache still answers for what it holds, with the same addresses as before. Width w was
    // stored at index w - 1.
    EXPECT_EQ(cache.Resampled(source, w, 3, kResampleDefault, spare), kept[static_cast<std::size_t>(w - 1)]);
  }

  // 4.4 MB images: three fit the byte bound, the fourth is made but not kept.
  SpriteCache big;
  // Widths 1100, 1101 and 1102 take 4 × 1000 × 3303 = 13,212,000 bytes together. Width 1103 would
  // raise that to 17,624,000, past the bound, so from i = 3 on the result is the spare and the
  // counts stand still.
  for (int32_t i = 0; i < 5; ++i) {
    const Bitmap* got = big.Resampled(source, 1100 + i, 1000, kResampleDefault, spare);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got == &spare, i >= 3) << i;
    EXPECT_LE(big.ByteCount(), SpriteCache::kMaxBytes);
  }
  EXPECT_EQ(big.EntryCount(), 3u);
  EXPECT_EQ(big.ByteCount(), 4u * 1000u * (1100u + 1101u + 1102u));
}

TEST(SpriteCacheTest, CopiesStartEmpty) {
  Bitmap source = Pattern(8, 8, 1);
  SpriteCache cache;
  Bitmap spare;
  cache.Resampled(source, 5, 5, kResampleDefault, spare);
  SpriteCache copy(cache);
  EXPECT_EQ(copy.EntryCount(), 0u);
  EXPECT_EQ(copy.ByteCount(), 0u);
  SpriteCache assigned;
  assigned.Resampled(source, 4, 4, kResampleDefault, spare);
  // Assignment drops the entry the target already had and takes none from the right-hand side,
  // which keeps its own.
  assigned = cache;
  EXPECT_EQ(assigned.EntryCount(), 0u);
  EXPECT_EQ(cache.EntryCount(), 1u);
}

// --- drawing through the cache ---

class CachedDrawingTest : public ::testing::Test {
 protected:
  CachedDrawingTest() : image(Pattern(24, 24, 2)) { host.SetFrameSize(64, 48); }
  RecordingHost host;
  Bitmap image;
};

TEST_F(CachedDrawingTest, TintsGoOntoACopyAndWhiteParticlesBlitTheKeptImage) {
  // A tinted draw, then white ones of the same size: with a cache whose
  // kept image had been tinted, the white ones would come out tinted.
  struct Step {
    float x;
    uint8_t color[4];
    float angle;
  };
  // Two pairs, one upright and one turned by 30 degrees, each with the tinted sprite drawn before
  // the white one. In the other order a tint that leaked into the kept image would go unnoticed
  // within the pair.
  const Step steps[] = {
      {0.1f, {200, 40, 90, 180}, 0.0f},
      {0.4f, {255, 255, 255, 255}, 0.0f},
      {0.2f, {10, 255, 255, 255}, 30.0f},
      {0.6f, {255, 255, 255, 255}, 30.0f},
  };
  for (const int32_t mode : {0, 1, 2, 3}) {
    host.renderMode = mode;
    std::vector<uint8_t> frames[2];
    for (int run = 0; run < 2; ++run) {
      PaintBackground(host, 0);
      // A fresh cache for each run. Render modes 2 and 3 switch smoothing on, so a cache shared
      // between modes would hold more than the one entry expected below.
      SpriteCache cache;
      for (const Step& step : steps) {
        SpriteDrawing d;
        d.image = &image;
        d.position = {step.x, 0.3f};
        d.size = 0.2f;
        d.angle = step.angle;
        std::memcpy(d.color, step.color, 4);
        // Run 0 draws without a cache and is the reference for run 1.
        d.cache = run == 1 ? &cache : nullptr;
        DrawSprite(&host, d);
      }
      if (run == 1) {
        // All four steps have the same size, and colour, position and angle aren't part of the
        // key, so one kept image serves them all.
        EXPECT_EQ(cache.EntryCount(), 1u) << mode;
      }
      frames[run] = FrameBytes(host);
    }
    EXPECT_EQ(frames[0], frames[1]) << "render mode " << mode;
  }
}

TEST_F(CachedDrawingTest, AnImageLyingInTheFrameIsResampledEveryTime) {
  // The sprite is a window of the frame itself: each blit changes what the
  // next particle resamples, so nothing may be kept.
  std::vector<uint8_t> frames[2];
  for (int run = 0; run < 2; ++run) {
    PaintBackground(host, 0);
    Bitmap& frame = host.Frame();
    Bitmap window;
    // The window owns no pixels: it points into the frame and must use the frame's stride to step
    // from row to row.
    window.Attach(frame.PixelAddress(20, 10), 16, 16, frame.GetStride());
    SpriteCache cache;
    for (int32_t i = 0; i < 6; ++i) {
      SpriteDrawing d;
      d.image = &window;
      // The sprites move diagonally across the window they are taken from. The first covers about
      // x 12.8 to 28.8 and y 4.8 to 16.8, while the window begins at (20, 10), so it already
      // alters its own source.
      d.position = {0.05f * static_cast<float>(i) + 0.2f, 0.1f + 0.05f * static_cast<float>(i)};
      d.size = 0.25f;
      d.cache = run == 1 ? &cache : nullptr;
      DrawSprite(&host, d);
    }
    EXPECT_EQ(cache.EntryCount(), 0u);
    frames[run] = FrameBytes(host);
  }
  EXPECT_EQ(frames[0], frames[1]);
}

// --- both effects, many frames, with and without the cache ---

constexpr int32_t kFrames = 40;
constexpr int32_t kSide = 8;

enum class Kind { kParticle, kSprite };

// Runs one effect twice from the same random state, once without and once with the cache, and
// keeps the bytes of each frame. The parameters are the kind of effect, the render mode and the
// quality.
class EffectCacheTest : public ::testing::TestWithParam<std::tuple<Kind, int32_t, int32_t>> {
 protected:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    host.Seed(99);
    host.AddImage("a.png", Pattern(32, 32, 0));
    host.AddImage("b.png", Pattern(20, 28, 5));
    shape.birthPosition = {0.5f, 0.1f};
  }

  std::unique_ptr<ParticleSystemEffect> MakeEffect() {
    std::unique_ptr<ParticleSystemEffect> fx;
    if (std::get<0>(GetParam()) == Kind::kParticle) {
      fx = std::make_unique<ParticleEffect>(&host, TestOwner());
    } else {
      fx = std::make_unique<SpriteParticleEffect>(&host, TestOwner());
    }
    fx->SetShape(&shape);
    SetFloat(*fx, kLifetime, 25.0f);
    SetFloat(*fx, kSize, 90.0f);
    // The variations spread size, speed and spin over the particles, so a frame asks for many
    // different sprite sizes instead of one.
    SetFloat(*fx, kSizeVariation, 80.0f);
    SetFloat(*fx, kSpeedVariation, 60.0f);
    SetFloat(*fx, kSpinVariation, 40.0f);
    fx->AddImage(u"a.png", nullptr);
    fx->AddImage(u"b.png", nullptr);
    // The 2 in this name is the number Run puts into its AttachImageRecord; the two must agree for
    // the attached pixels to be drawn.
    fx->AddImageNarrow("attached:2", nullptr);
    const float rate[] = {120.0f}, one[] = {1.0f}, small[] = {0.3f}, large[] = {1.6f};
    const float white[] = {255.0f, 255.0f, 255.0f, 255.0f}, warm[] = {255.0f, 120.0f, 30.0f, 200.0f};
    fx->InsertKey(kRateTrack, 0.0f, rate);
    fx->InsertKey(kSizeOverLife, 0.0f, small);
    fx->InsertKey(kSizeOverLife, 0.5f, large);
    fx->InsertKey(kSizeOverLife, 1.0f, one);
    fx->InsertKey(kColorOverLife, 0.0f, white);
    // Particles stay white for the first 0.4 of their life and then turn towards the warm colour,
    // so a frame can mix untinted sprites with tinted ones of the same image.
    fx->InsertKey(kColorOverLife, 0.4f, white);
    fx->InsertKey(kColorOverLife, 1.0f, warm);
    return fx;
  }

  // Frames 0..kFrames-1, each painted over a fresh background with the
  // attached image's pixels changed in place before it.
  std::vector<std::vector<uint8_t>> Run(bool caching, std::size_t* mostEntries, int32_t* mostLive) {
    // Has to come before the effect is made and updated, so that both runs draw the same random
    // numbers and the particles match.
    host.ResetRandom();
    std::unique_ptr<ParticleSystemEffect> fx = MakeEffect();
    fx->SetSpriteCaching(caching);
    attached.Create(kSide, kSide);
    AttachImageRecord record{2, attached.GetBits(), kSide, kSide, attached.GetStride()};
    // The property interface takes a float pointer, so the record's address is passed through a
    // cast. The record points at the bits of a fixture member, which outlives the effect.
    fx->SetProperty(kAttachImage, reinterpret_cast<const float*>(&record));
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t f = 0; f < kFrames; ++f) {
      // The host repaints the attached pixels in place.
      const Bitmap next = Pattern(kSide, kSide, f);
      // The address, size and stride stay the same while the pixels change, so a sprite kept from
      // the previous frame would look like a match and be stale. The single copy of 8 × 8 × 4 =
      // 256 bytes relies on rows without padding.
      std::memcpy(attached.GetBits(), next.GetBits(), static_cast<std::size_t>(kSide) * kSide * 4);
      PaintBackground(host, f);
      shape.Update(f);
      fx->Update(f);
      frames.push_back(FrameBytes(host));
      // DrawCache is null while caching is off, so it may be read only in the caching run.
      if (caching) *mostEntries = std::max(*mostEntries, fx->DrawCache()->EntryCount());
      *mostLive = std::max(*mostLive, fx->GetLiveCount());
    }
    return frames;
  }

  RecordingHost host;
  FixedEmitterShape shape{&host};
  Bitmap attached;
};

TEST_P(EffectCacheTest, FramesAreTheSameWithAndWithoutTheCache) {
  host.renderMode = std::get<1>(GetParam());
  host.quality = std::get<2>(GetParam());
  std::size_t entries = 0;
  int32_t live = 0;
  const auto plain = Run(false, &entries, &live);
  const int32_t plainRandoms = host.randomCount, plainLoads = host.loadCount;
  // Both counters restart so that the second run is counted alone: caching must change neither how
  // many random numbers are drawn nor how often images are loaded.
  host.randomCount = host.loadCount = 0;
  const auto cached = Run(true, &entries, &live);
  EXPECT_EQ(host.randomCount, plainRandoms);
  EXPECT_EQ(host.loadCount, plainLoads);
  ASSERT_EQ(plain.size(), cached.size());
  for (std::size_t f = 0; f < plain.size(); ++f) {
    ASSERT_EQ(plain[f], cached[f]) << "frame " << f;
  }
  // The run drew sprites at all, and the cache was both filled and shared.
  PaintBackground(host, kFrames - 1);
  // Guards against a pass in which both runs drew nothing: the last frame must differ from its
  // bare background.
  EXPECT_NE(plain.back(), FrameBytes(host));
  EXPECT_GT(entries, 0u);
  // Fewer kept images than live particles, comparing the highest count of each, shows that
  // particles shared sprites.
  EXPECT_LT(entries, static_cast<std::size_t>(live));
}

// Builds names such as ParticleMode0Quality3. GoogleTest needs them unique and free of spaces and
// punctuation.
std::string CaseName(const ::testing::TestParamInfo<EffectCacheTest::ParamType>& info) {
  return std::string(std::get<0>(info.param) == Kind::kParticle ? "Particle" : "Sprite") + "Mode" +
         std::to_string(std::get<1>(info.param)) + "Quality" + std::to_string(std::get<2>(info.param));
}

// Two kinds, four modes and two qualities make 16 cases. Quality 3 lets strong reductions use the
// area filter, which quality 1 doesn't.
INSTANTIATE_TEST_SUITE_P(BothEffects, EffectCacheTest,
                         ::testing::Combine(::testing::Values(Kind::kParticle, Kind::kSprite),
                                            ::testing::Values(0, 1, 2, 3), ::testing::Values(3, 1)),
                         CaseName);

// --- when the effects drop the cache ---

class CacheLifetimeTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(100, 80);
    host.AddImage("a.png", Pattern(16, 16, 0));
    host.AddImage("b.png", Pattern(12, 12, 1));
  }
  template <class T>
  std::unique_ptr<T> Filled() {
    auto fx = Make<T>();
    SetFloat(*fx, kLifetime, 50.0f);
    SetFloat(*fx, kSizeVariation, 50.0f);
    fx->AddImage(u"a.png", nullptr);
    Refill(*fx);
    return fx;
  }
  // Updates until something is kept.
  void Refill(ParticleSystemEffect& fx) {
    // Caching must be on here, since the cache pointer is used unchecked. Frame numbers keep
    // rising across calls, so no refill repeats one, and ten updates bound the wait for a first
    // visible particle.
    for (int32_t i = 0; i < 10 && fx.DrawCache()->EntryCount() == 0; ++i) fx.Update(frame_++);
    ASSERT_GT(fx.DrawCache()->EntryCount(), 0u);
  }
  int32_t frame_ = 0;
};

TEST_F(CacheLifetimeTest, EveryChangeOfTheImagesDropsTheKeptSprites) {
  auto fx = Filled<SpriteParticleEffect>();
  // The order counts: the additions come first, so the removal has an image at index 1 to take.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"add", [&] { fx->AddImage(u"b.png", nullptr); }},
      {"add narrow", [&] { fx->AddImageNarrow("b.png", nullptr); }},
      {"add command", [&] { fx->DoCommand(kAddImage, const_cast<char*>("b.png")); }},
      {"remove", [&] { fx->RemoveImage(1); }},
      {"attach",
       [&] {
         uint8_t pixels[16] = {};
         // Two pixels of four bytes give the stride of 8, and two such rows fill the 16-byte
         // array.
         AttachImageRecord record{1, pixels, 2, 2, 8};
         fx->SetProperty(kAttachImage, reinterpret_cast<const float*>(&record));
       }},
      {"load sequence", [&] { fx->LoadSequence("missing/frames"); }},
      {"frame size", [&] { fx->CheckFrameSize(120, 90); }},
      {"rewind", [&] { fx->Rewind(0); }},
      {"caching off and on",
       [&] {
         // Ends with caching on again, because the check after each change reads the cache through
         // a pointer that is null while caching is off.
         fx->SetSpriteCaching(false);
         fx->SetSpriteCaching(true);
       }},
  };
  for (const auto& [name, change] : changes) {
    // The previous change left the cache empty, so without a refill the zero count below would
    // prove nothing.
    Refill(*fx);
    change();
    EXPECT_EQ(fx->DrawCache()->EntryCount(), 0u) << name;
  }
  // A frame-size check that finds the size unchanged keeps them.
  Refill(*fx);
  // Hands the effect the size it already holds, so nothing about the images has changed.
  fx->CheckFrameSize(fx->CachedFrameWidth(), fx->CachedFrameHeight());
  EXPECT_GT(fx->DrawCache()->EntryCount(), 0u);
}

TEST_F(CacheLifetimeTest, EachUpdateStartsAfreshAndAcloneStartsEmpty) {
  auto fx = Filled<ParticleEffect>();
  // Simulating draws nothing, and keeps nothing from the frame before.
  fx->Simulate(frame_++);
  EXPECT_EQ(fx->DrawCache()->EntryCount(), 0u);
  Refill(*fx);
  // Clone returns a raw pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<EffectObject> clone(fx->Clone());
  auto* copy = static_cast<ParticleEffect*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // The clone has a cache of its own, and making it leaves the original's entries in place.
  EXPECT_NE(copy->DrawCache(), fx->DrawCache());
  EXPECT_EQ(copy->DrawCache()->EntryCount(), 0u);
  EXPECT_GT(fx->DrawCache()->EntryCount(), 0u);
  // The setting is copied.
  fx->SetSpriteCaching(false);
  // With caching off there is no cache to hand out, and a clone made in that state has caching off
  // too.
  EXPECT_EQ(fx->DrawCache(), nullptr);
  std::unique_ptr<EffectObject> plain(fx->Clone());
  EXPECT_FALSE(static_cast<ParticleEffect*>(plain.get())->GetSpriteCaching());
}

}  // namespace
}  // namespace motes::testing
