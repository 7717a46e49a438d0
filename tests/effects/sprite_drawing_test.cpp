#include "effects/sprite_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "effects/sprite_budget.h"
#include "effects/sprite_cache.h"
#include "model/bitmap_pixels.h"
#include "model/sprite_blit.h"
#include "tests/support/recording_host.h"

namespace motes {
namespace {

using testing::RecordingHost;

// An opaque image whose pixels all differ, so that any change of size,
// filter or placement shows in the frame.
Bitmap Pattern(int32_t width, int32_t height) {
  Bitmap b;
  b.Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = b.PixelAddress(x, y);
      // The product is taken before the remainder: 40, 90, 140, 190 for x = 0 to 3, then 40 again
      // at x = 4. No channel falls to 0, so a drawn pixel can be told from a blank one.
      p[0] = static_cast<uint8_t>(40 + 50 * x % 200);
      p[1] = static_cast<uint8_t>(30 + 70 * y % 200);
      p[2] = static_cast<uint8_t>(((x + y) % 2) ? 250 : 120);
      p[3] = 255;
    }
  }
  return b;
}

std::vector<uint8_t> Pixels(const Bitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const uint8_t* row = b.PixelAddress(0, y);
    // Takes 4 bytes per pixel and leaves out any padding up to the stride, so bitmaps with
    // different strides can still compare equal.
    out.insert(out.end(), row, row + 4 * b.GetWidth());
  }
  return out;
}

// What the drawing is expected to do, in frame pixels, carried out with the
// image operations themselves on a fresh frame of the same size.
struct Expected {
  bool smoothing = true;
  // The whole-pixel size the source is resampled to. It is kept apart from w and h below, the
  // extent covered on the frame, which need not be whole numbers.
  int32_t width = 0, height = 0, filter = kResampleDefault;
  bool tint = false;
  int32_t blend = kBlendNormal;
  bool transformed = false;
  // For a plain blit x and y are the top-left corner; for a transformed one they are the sprite's
  // centre.
  float x = 0, y = 0, w = 0, h = 0, scale = 1, angle = 0;
  uint8_t alpha = 255;
};

std::vector<uint8_t> Reference(const Bitmap& frame, const Bitmap& source, const uint8_t color[4], const Expected& e) {
  Bitmap pixels;
  pixels.Create(frame.GetWidth(), frame.GetHeight());
  Bitmap target;
  target.SetSmoothing(e.smoothing);
  target.Attach(pixels.GetBits(), pixels.GetWidth(), pixels.GetHeight(), pixels.GetStride());
  Bitmap image(source);
  image.SetSmoothing(e.smoothing);
  Bitmap sprite;
  EXPECT_TRUE(image.Resample(sprite, e.width, e.height, e.filter));
  if (e.tint) {
    sprite.Tint(color[0], color[1], color[2], color[3]);
    DarkenDarkPixels(sprite, color);
  }
  if (e.transformed) {
    target.BlitTransformed(sprite, e.blend, e.x, e.y, e.w, e.h, e.scale, e.angle, e.alpha);
  } else {
    target.Blit(sprite, e.blend, e.x, e.y, e.w, e.h, e.alpha);
  }
  return Pixels(pixels);
}

struct SpriteDrawingTest : ::testing::Test {
  SpriteDrawingTest() : image(Pattern(4, 4)) {
    host.SetFrameSize(100, 80);
    // Exact binary fractions keep every coordinate exact: a 25 × 20 pixel
    // sprite whose top-left corner lies at (25, 40).
    drawing.image = &image;
    // The height follows from the image's shape and the frame height: 0.25 × 4 / 4 × 80 = 20, so a
    // square image comes out 25 × 20 here.
    drawing.position = Point2(0.25f, 0.5f);
    drawing.size = 0.25f;
  }
  std::vector<uint8_t> Drawn() {
    // Returns the host's frame even when the drawing brings its own frame memory; the result then
    // shows whether the host's frame was left alone.
    DrawSprite(&host, drawing);
    return Pixels(host.Frame());
  }
  std::vector<uint8_t> Blank() { return std::vector<uint8_t>(100 * 80 * 4, 0); }
  Expected Plain() {
    Expected e;
    e.width = 25;
    e.height = 20;
    e.x = 25;
    e.y = 40;
    e.w = 25;
    e.h = 20;
    return e;
  }
  // Only the size of the host's frame is used, not its pixels, so it does not matter which side of
  // an EXPECT_EQ is evaluated first.
  std::vector<uint8_t> Ref(const Expected& e) { return Reference(host.Frame(), *drawing.image, drawing.color, e); }

  RecordingHost host;
  Bitmap image;
  SpriteDrawing drawing;
};

TEST_F(SpriteDrawingTest, PlainBlitPutsTheTopLeftCornerOnThePosition) {
  const auto drawn = Drawn();
  // Two blank pictures would also be equal, so this shows that something was drawn at all.
  EXPECT_NE(drawn, Blank());
  EXPECT_EQ(drawn, Ref(Plain()));
}

TEST_F(SpriteDrawingTest, CenteredSpritesAreShiftedByHalfTheirSize) {
  drawing.centered = true;
  Expected e = Plain();
  // Half the size comes off the position: 25 - 25 / 2 = 12.5 and 40 - 20 / 2 = 30.
  e.x = 12.5f;
  e.y = 30.0f;
  EXPECT_EQ(Drawn(), Ref(e));
}

TEST_F(SpriteDrawingTest, AngleScaleOrRequestDrawTransformedAboutTheAnchor) {
  struct Case {
    float angle, scale;
    bool force;
  };
  for (const Case c : {Case{30.0f, 1.0f, false}, Case{0.0f, 2.0f, false}, Case{0.0f, 1.0f, true}}) {
    host.SetFrameSize(100, 80);
    host.scaleFactors[0] = c.scale;
    drawing.angle = c.angle;
    drawing.forceTransformed = c.force;
    Expected e = Plain();
    e.transformed = true;
    // A transformed blit is placed by its centre: 25 + 25 / 2 = 37.5 and 40 + 20 / 2 = 50. The
    // scale is a separate argument, so w and h stay 25 and 20 even at scale 2.
    e.x = 37.5f;
    e.y = 50.0f;
    e.scale = c.scale;
    e.angle = c.angle;
    EXPECT_EQ(Drawn(), Ref(e)) << c.angle << " " << c.scale;
  }
}

TEST_F(SpriteDrawingTest, RenderModesChooseSmoothingAndBlendCodes) {
  struct Case {
    int32_t mode;
    bool additive;
    bool smoothing;
    int32_t blend;
  };
  // The blend code is 1 for additive and 0 otherwise, plus 7 in modes 1 and 3; modes 2 and 3 turn
  // smoothing on. Mode 3 with additive therefore gives 8 with smoothing.
  const Case cases[] = {
      {0, false, false, 0}, {0, true, false, 1}, {1, false, false, 7}, {1, true, false, 8},
      {2, false, true, 0},  {2, true, true, 1},  {3, false, true, 7},  {3, true, true, 8},
  };
  for (const Case& c : cases) {
    host.SetFrameSize(100, 80);
    host.renderMode = c.mode;
    drawing.additive = c.additive;
    // Both flags start out opposite to the expected value, so the checks after the draw pass only
    // if DrawSprite sets them.
    image.SetSmoothing(!c.smoothing);
    Bitmap second;
    second.SetSmoothing(!c.smoothing);
    drawing.secondImage = &second;
    Expected e = Plain();
    e.smoothing = c.smoothing;
    e.blend = c.blend;
    EXPECT_EQ(Drawn(), Ref(e)) << c.mode << " " << c.additive;
    EXPECT_EQ(image.GetSmoothing(), c.smoothing) << c.mode;
    EXPECT_EQ(second.GetSmoothing(), c.smoothing) << c.mode;
  }
  // Other modes leave every smoothing as it was (the target's is off).
  host.SetFrameSize(100, 80);
  host.renderMode = 4;
  drawing.additive = false;
  // The second image of the last round went out of scope with the loop, so the pointer has to be
  // dropped before the next draw.
  drawing.secondImage = nullptr;
  image.SetSmoothing(true);
  const auto drawn = Drawn();
  EXPECT_TRUE(image.GetSmoothing());
  // Reference gives source and target the same smoothing. The mix needed here, a smooth source on
  // an unsmoothed target, has to be put together by hand.
  Bitmap smoothSource(image);
  Bitmap pixels;
  pixels.Create(100, 80);
  Bitmap target;
  target.Attach(pixels.GetBits(), 100, 80, pixels.GetStride());
  Bitmap sprite;
  smoothSource.Resample(sprite, 25, 20, kResampleDefault);
  target.Blit(sprite, 0, 25, 40, 25, 20, 255);
  EXPECT_EQ(drawn, Pixels(pixels));
}

TEST_F(SpriteDrawingTest, SizesAboveTheCentringDivisorAreCapped) {
  drawing.size = 3.0f;  // capped to one frame width
  Expected e = Plain();
  e.width = 100;
  e.w = 100;
  e.height = 80;
  e.h = 80;
  // The corner stays at (25, 40) at both sizes, because an uncentred sprite grows to the right and
  // downwards from its position.
  e.x = 25.0f;
  e.y = 40.0f;
  EXPECT_EQ(Drawn(), Ref(e));

  host.SetFrameSize(100, 80);
  drawing.size = 2.0f;  // not above: drawn at two frame widths
  e.width = 200;
  e.w = 200;
  e.height = 160;
  e.h = 160;
  EXPECT_EQ(Drawn(), Ref(e));
}

TEST_F(SpriteDrawingTest, AspectFactorStretchesTheHeight) {
  // This factor acts on the height alone: 20 × 0.5 = 10. The top edge stays at 40 because the
  // sprite is not centred.
  host.scaleFactors[1] = 0.5f;
  Expected e = Plain();
  e.height = 10;
  e.h = 10;
  e.y = 40.0f;
  EXPECT_EQ(Drawn(), Ref(e));
}

TEST_F(SpriteDrawingTest, StrongReductionsAtBestQualityAverageAreas) {
  Bitmap big = Pattern(64, 64);
  drawing.image = &big;
  Expected e = Plain();
  // Twice the drawn width is 50, below the 64 columns of the source, so this counts as a strong
  // reduction. The quality is not set before this draw, so the case relies on RecordingHost
  // starting at 3.
  e.filter = kResampleArea;
  EXPECT_EQ(Drawn(), Ref(e));

  host.SetFrameSize(100, 80);
  host.quality = 2;
  e.filter = kResampleDefault;
  EXPECT_EQ(Drawn(), Ref(e));

  // At best quality a reduction by less than half keeps the default filter.
  host.SetFrameSize(100, 80);
  host.quality = 3;
  // An edge case: twice the drawn height is exactly 40, which is not below the 40 source rows, and
  // twice the width is 50. Neither side is reduced by more than half.
  Bitmap mid = Pattern(40, 40);
  drawing.image = &mid;
  EXPECT_EQ(Drawn(), Ref(e));
}

TEST_F(SpriteDrawingTest, ColouredParticlesAreTintedAndWhiteOnesAreNot) {
  // The bytes are red, green, blue, alpha. The second and third colours are one step away from
  // opaque white, in alpha and in green, and must still be tinted.
  const uint8_t colours[][4] = {{200, 0, 10, 255}, {255, 255, 255, 254}, {255, 254, 255, 255}};
  for (const auto& colour : colours) {
    host.SetFrameSize(100, 80);
    std::memcpy(drawing.color, colour, 4);
    Expected e = Plain();
    e.tint = true;
    const auto drawn = Drawn();
    EXPECT_EQ(drawn, Ref(e));
    e.tint = false;
    // The untinted picture has to differ, or the match above would prove nothing about tinting.
    EXPECT_NE(drawn, Ref(e));
  }
}

TEST_F(SpriteDrawingTest, FadeAndOpacityGiveTheAlphaByte) {
  drawing.lifetime = 20;
  drawing.age = 2;
  drawing.fadeLength = 5.0f;
  host.opacity = 128;
  Expected e = Plain();
  e.alpha = 51;  // trunc(0.4 × 255) = 102, halved
  EXPECT_EQ(Drawn(), Ref(e));
}

TEST(SpriteFadeAlpha, FadesInAndOutOverTheFadeLength) {
  struct Case {
    int32_t lifetime, age;
    float fade;
    int32_t opacity;
    int32_t alpha;
  };
  const Case cases[] = {
      {20, 0, 5.0f, 256, 0},
      {20, 2, 5.0f, 256, 102},
      {20, 5, 5.0f, 256, 255},
      {20, 10, 5.0f, 256, 255},
      {20, 15, 5.0f, 256, 255},
      {20, 17, 5.0f, 256, 153},
      {20, 20, 5.0f, 256, 0},
      {20, 10, 5.0f, 128, 127},
      {20, 2, 5.0f, 128, 51},
      {0, 0, 5.0f, 256, 255},
      {-3, 0, 5.0f, 256, 255},  // no lifetime: no fade
      // A fade longer than the threshold is held to the cap of 50 steps.
      {1000, 25, 150.0f, 256, 127},
      {1000, 25, 100.0f, 256, 63},
      // Opacities beyond opaque, below zero or huge never wrap the byte.
      {20, 10, 5.0f, 512, 255},
      {20, 2, 5.0f, 300, 119},
      {20, 10, 5.0f, -256, 0},
      {20, 10, 5.0f, std::numeric_limits<int32_t>::max(), 255},
      // Ages outside the life and degenerate fades stay inside 0..255.
      {20, -4, 5.0f, 256, 0},
      {20, 30, 5.0f, 256, 0},
      {20, 20, 0.0f, 256, 255},
      {20, 30, 0.0f, 256, 0},
      {20, 10, std::numeric_limits<float>::quiet_NaN(), 256, 255},
      {20, 10, -5.0f, 256, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpriteFadeAlpha(c.lifetime, c.age, c.fade, c.opacity), c.alpha)
        << c.lifetime << " " << c.age << " " << c.fade << " " << c.opacity;
  }
}

TEST(DarkenDarkPixels, DarkPixelsTakeTheColourAtFixedStrength) {
  Bitmap sprite;
  sprite.Create(5, 1);
  const uint8_t before[5][4] = {
      {100, 100, 100, 1},                  // dark: recoloured, alpha kept
      {100, 100, 100, 0},                  // transparent: left
      {101, 0, 0, 255},                    // one byte above the bound: left
      {0, 0, 101, 255},   {0, 0, 0, 255},  // black: recoloured
  };
  for (int32_t x = 0; x < 5; ++x) std::memcpy(sprite.PixelAddress(x, 0), before[x], 4);
  const uint8_t colour[4] = {200, 0, 10, 255};  // red, green, blue, alpha
  DarkenDarkPixels(sprite, colour);
  const uint8_t after[5][4] = {
      {3, 0, 78, 1}, {100, 100, 100, 0}, {101, 0, 0, 255}, {0, 0, 101, 255}, {3, 0, 78, 255},
  };
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(std::memcmp(sprite.PixelAddress(x, 0), after[x], 4), 0) << x;
  }
  Bitmap empty;
  DarkenDarkPixels(empty, colour);  // no pixels: nothing to walk
}

TEST_F(SpriteDrawingTest, NothingIsDrawnWithoutPixelsOrBelowOnePixel) {
  Bitmap empty;
  drawing.image = &empty;
  EXPECT_EQ(Drawn(), Blank());
  drawing.image = nullptr;
  EXPECT_EQ(Drawn(), Blank());
  drawing.image = &image;
  DrawSprite(nullptr, drawing);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 0.009 × 100 is 0.9 pixels, just under the minimum. Positive infinity is not in the list
  // because the cap, as PlainSequence applies it, turns it into one frame width.
  for (const float size : {0.009f, 0.0f, -0.5f, nan, -inf}) {
    drawing.size = size;
    EXPECT_EQ(Drawn(), Blank()) << size;
  }
  drawing.size = 0.25f;
  // Width one pixel, height below one.
  host.scaleFactors[1] = 0.04f;
  EXPECT_EQ(Drawn(), Blank());
}

TEST_F(SpriteDrawingTest, NonFinitePlacementDrawsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float aspect, scale, angle, x;
  };
  for (const Case c : {Case{inf, 1, 0, 0.25f}, Case{nan, 1, 0, 0.25f}, Case{1, inf, 0, 0.25f}, Case{1, nan, 0, 0.25f},
                       Case{1, 1, nan, 0.25f}, Case{1, 1, inf, 0.25f}, Case{1, 1, 0, nan}, Case{1, 1, 0, -inf}}) {
    host.scaleFactors[1] = c.aspect;
    host.scaleFactors[0] = c.scale;
    drawing.angle = c.angle;
    drawing.position.x = c.x;
    EXPECT_EQ(Drawn(), Blank()) << c.aspect << " " << c.scale << " " << c.angle << " " << c.x;
  }
}

TEST_F(SpriteDrawingTest, HugeSpritesStayBounded) {
  // A very tall image at twice the frame width: sixteen frame sides long at
  // most, or nothing is drawn.
  Bitmap tall = Pattern(1, 4096);
  drawing.image = &tall;
  // The height would be 4096 × 2 × 80 = 655360 pixels, against a limit of 16 × 100 = 1600.
  drawing.size = 2.0f;
  EXPECT_EQ(Drawn(), Blank());

  // Within the side bound but with more pixels than the bound allows: the
  // sprite is resampled smaller and still covers its whole extent.
  host.SetFrameSize(400, 300);
  Bitmap narrow = Pattern(1, 4);
  drawing.image = &narrow;
  drawing.position = Point2(0.0f, 0.0f);
  // These 1,920,000 pixels exceed the bound of 1,048,576. By the arithmetic in PlainSequence both
  // sides shrink by sqrt(0.546), about 0.739, to a sprite of 591 × 1773.
  DrawSprite(&host, drawing);  // 800 × 2400 pixels from the corner
  const Bitmap& frame = host.Frame();
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{399, 0}, std::pair{0, 299}, std::pair{399, 299}}) {
    // Red is 120 or 250 in Pattern and 0 in a blank frame, so the four corners show that the
    // smaller sprite is still stretched over the frame.
    EXPECT_NE(frame.PixelAddress(x, y)[2], 0) << x << " " << y;
  }
}

TEST_F(SpriteDrawingTest, AGivenFrameIsUsedInsteadOfAskingTheHost) {
  Bitmap own;
  own.Create(100, 80);
  drawing.haveFrame = true;
  drawing.frameBits = own.GetBits();
  drawing.frameWidth = own.GetWidth();
  drawing.frameHeight = own.GetHeight();
  drawing.frameStride = own.GetStride();
  EXPECT_EQ(Drawn(), Blank());
  EXPECT_EQ(Pixels(own), Ref(Plain()));

  // No frame at all: nothing to draw into.
  drawing.haveFrame = false;
  host.ClearFrameBuffer();
  DrawSprite(&host, drawing);
}

TEST_F(SpriteDrawingTest, TheBudgetPaysForTheResampleAndThePixelsBlittedInsideTheFrame) {
  SpriteBudget budget;
  drawing.pixelBudget = &budget;
  // A 25 × 20 sprite, nothing kept: its resampled pixels, the pass that
  // premultiplies them for the bilinear blit, and the blit's footprint.
  Bitmap smooth;
  smooth.Create(100, 80);
  smooth.SetSmoothing(true);
  // Resampling and premultiplying cost 500 pixels each, and Footprint adds the blit. The limit
  // checked next, three times 27 × 22 = 1782, leaves room for a border of about a pixel on each
  // side.
  const int64_t cost = 2 * 25 * 20 + SpriteBlit::Plain(smooth, 25, 20, 25, 40, 25, 20).Footprint();
  EXPECT_LT(cost, 3 * 27 * 22);
  // One pixel short: the sprite is refused whole, counted as skipped, and the budget keeps its
  // value. The frame stays blank, so the next draw needs no reset.
  budget.StartWith(cost - 1);
  EXPECT_EQ(Drawn(), Blank());
  EXPECT_EQ(budget.Skipped(), 1);
  EXPECT_EQ(budget.PixelsLeft(), cost - 1);
  budget.StartWith(cost);
  EXPECT_EQ(Drawn(), Ref(Plain()));
  EXPECT_EQ(budget.PixelsLeft(), 0);
  EXPECT_EQ(budget.Drawn(), 1);

  // Entirely outside the frame, or faded out: free, and nothing drawn.
  host.SetFrameSize(100, 80);
  // Ten pixels could not pay for this sprite, so a draw that was charged after all would show up
  // as skipped.
  budget.StartWith(10);
  drawing.position = Point2(1.5f, 0.5f);
  EXPECT_EQ(Drawn(), Blank());
  drawing.position = Point2(0.25f, 0.5f);
  drawing.lifetime = 20;
  drawing.age = 0;
  drawing.fadeLength = 5.0f;
  EXPECT_EQ(Drawn(), Blank());
  EXPECT_EQ(budget.PixelsLeft(), 10);
  EXPECT_EQ(budget.Drawn() + budget.Skipped(), 0);

  // A sprite of twice the frame's sides from (25, 40): only the part in
  // the frame is blitted, and only the part of the sprite under it
  // resampled, with the bytes of the whole.
  drawing.lifetime = 0;
  drawing.size = 2.0f;
  host.SetFrameSize(100, 80);
  budget.StartWith(int64_t{1} << 40);
  Expected e = Plain();
  e.width = 200;
  e.w = 200.0f;
  e.height = 160;
  e.h = 160.0f;
  EXPECT_EQ(Drawn(), Ref(e));
  const int64_t spent = (int64_t{1} << 40) - budget.PixelsLeft();
  // 75 × 40 pixels of the sprite lie in the frame. Three passes over 80 × 45, with a small border,
  // make 10800, while resampling the whole sprite would cost 200 × 160 = 32000 by itself.
  EXPECT_LE(spent, 3 * 80 * 45);
}

// The drawing as the plain sequence of image operations: the whole sprite
// resampled, tinted and walked on its own, then blitted.
void PlainSequence(RecordingHost& host, const SpriteDrawing& d, Bitmap& frame) {
  Bitmap image(*d.image);
  Bitmap target;
  target.Attach(frame.GetBits(), frame.GetWidth(), frame.GetHeight(), frame.GetStride());
  const int32_t mode = host.renderMode;
  if (mode >= 0 && mode <= 3) {
    image.SetSmoothing(mode >= 2);
    target.SetSmoothing(mode >= 2);
  }
  const float width = static_cast<float>(frame.GetWidth()), height = static_cast<float>(frame.GetHeight());
  float s = d.size > 2.0f ? 1.0f : d.size;
  float h = static_cast<float>(image.GetHeight()) * s / static_cast<float>(image.GetWidth()) * host.scaleFactors[1];
  float ax = d.position.x, ay = d.position.y;
  if (!d.centered) {
    ax += s / 2.0f;
    ay += h / 2.0f;
  }
  ax *= width;
  s *= width;
  ay *= height;
  h *= height;
  if (!(s >= 1.0f) || !(h >= 1.0f) || !std::isfinite(s) || !std::isfinite(h)) return;
  if (s > 16.0f * std::max(width, height) || h > 16.0f * std::max(width, height)) return;
  int32_t w = static_cast<int32_t>(s), hh = static_cast<int32_t>(h);
  const int64_t bound = std::max<int64_t>(4 * frame.GetWidth() * frame.GetHeight(), int64_t{1} << 20);
  if (int64_t{w} * hh > bound) {
    const double reduce = std::sqrt(static_cast<double>(bound) / (static_cast<double>(w) * hh));
    w = std::max(1, static_cast<int32_t>(w * reduce));
    hh = std::max(1, static_cast<int32_t>(hh * reduce));
  }
  const bool reduces =
      2.0f * s < static_cast<float>(image.GetWidth()) || 2.0f * h < static_cast<float>(image.GetHeight());
  Bitmap sprite;
  ASSERT_TRUE(image.Resample(sprite, w, hh, host.quality == 3 && reduces ? kResampleArea : kResampleDefault));
  const uint8_t* c = d.color;
  const pixels::PixelTint tint = SpriteTint(c);
  const int32_t blend = (d.additive ? 1 : 0) + (mode == 1 || mode == 3 ? 7 : 0);
  const uint8_t alpha = SpriteFadeAlpha(d.lifetime, d.age, d.fadeLength, host.opacity);
  const float k = host.scaleFactors[0];
  const bool transformed = d.angle != 0.0f || k != 1.0f || d.forceTransformed;
  if (!tint.Identity() && TintTurnsNothingDark(tint, DarkestColour(*d.image))) {
    // A tint that turns nothing dark scales the samples of the untinted
    // sprite.
    const SpriteBlit plan = transformed ? SpriteBlit::Transformed(target, w, hh, ax, ay, s, h, k, d.angle)
                                        : SpriteBlit::Plain(target, w, hh, ax - s / 2.0f, ay - h / 2.0f, s, h);
    plan.DrawScaled(target, sprite, 0, 0, SampleScaleOf(tint), blend, alpha);
    return;
  }
  if (!tint.Identity()) {
    sprite.Tint(c[0], c[1], c[2], c[3]);
    DarkenDarkPixels(sprite, c);
  }
  if (transformed) {
    target.BlitTransformed(sprite, blend, ax, ay, s, h, k, d.angle, alpha);
  } else {
    target.Blit(sprite, blend, ax - s / 2.0f, ay - h / 2.0f, s, h, alpha);
  }
}

// Seeded random sprites, many of them larger than the frame or hanging over
// its edges, tinted or white, in every render mode, drawn one after another
// into the same frame as an effect draws them (through one cache, or none):
// the bytes of the plain sequence every time.
TEST(SpriteDrawingPlan, GivesTheBytesOfThePlainSequence) {
  std::mt19937 rng(20240611);
  auto real = [&rng](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(static_cast<double>(rng()) / 4294967296.0);
  };
  auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  int differing = 0;
  for (int scene = 0; scene < 60; ++scene) {
    RecordingHost host;
    const int32_t fw = 16 + pick(80), fh = 12 + pick(70);
    host.SetFrameSize(fw, fh);
    host.renderMode = pick(4);
    host.quality = pick(2) == 0 ? 3 : 2;
    host.opacity = pick(3) == 0 ? 128 : 256;
    host.scaleFactors[0] = pick(3) == 0 ? real(0.5f, 2.0f) : 1.0f;
    host.scaleFactors[1] = pick(3) == 0 ? real(0.5f, 2.0f) : 1.0f;
    Bitmap& frame = host.Frame();
    for (int32_t y = 0; y < fh; ++y) {
      for (int32_t x = 0; x < fw; ++x) {
        uint8_t* p = frame.PixelAddress(x, y);
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(rng());
        p[3] = host.renderMode % 2 == 1 && pick(2) == 0 ? static_cast<uint8_t>(rng()) : 255;
      }
    }
    Bitmap image;
    image.Create(1 + pick(40), 1 + pick(40));
    // Every other scene's image without dark pixels: light tints scale the
    // samples there, dark ones (and every tint elsewhere) tint the pixels.
    const bool light = scene % 2 == 1;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
      for (int32_t x = 0; x < image.GetWidth(); ++x) {
        uint8_t* p = image.PixelAddress(x, y);
        if (light) {
          for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(180 + pick(76));
          p[3] = static_cast<uint8_t>(pick(3) == 0 ? 0 : rng());
          continue;
        }
        const bool dark = pick(4) == 0;
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(dark ? pick(120) : rng());
        const int32_t kind = pick(4);
        p[3] = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : rng());
      }
    }
    SpriteCache cache;
    const bool caching = pick(2) == 0;
    std::vector<uint8_t> expected(frame.GetBits(), frame.GetBits() + static_cast<std::size_t>(frame.GetStride()) * fh);
    Bitmap reference;
    reference.Attach(expected.data(), fw, fh, frame.GetStride());
    for (int sprite = 0; sprite < 12; ++sprite) {
      SpriteDrawing d;
      d.image = &image;
      const int32_t sizeKind = pick(4);
      d.size = sizeKind == 0   ? real(0.01f, 0.3f)
               : sizeKind == 1 ? real(0.3f, 2.0f)
               : sizeKind == 2 ? 2.5f
                               : real(0.05f, 0.6f);
      d.position = Point2(real(-1.0f, 1.5f), real(-1.0f, 1.5f));
      d.angle = pick(2) == 0 ? 0.0f : real(-360.0f, 360.0f);
      d.forceTransformed = pick(4) == 0;
      d.centered = pick(2) == 0;
      d.additive = pick(3) == 0;
      if (pick(2) == 0) {
        // Light colours (every factor above 150) or any.
        const bool lightColour = pick(2) == 0;
        for (uint8_t& ch : d.color) ch = static_cast<uint8_t>(lightColour ? 151 + pick(105) : rng());
      }
      d.lifetime = pick(2) == 0 ? 0 : 40;
      d.age = pick(40);
      d.fadeLength = 8.0f;
      d.cache = caching ? &cache : nullptr;
      DrawSprite(&host, d);
      PlainSequence(host, d, reference);
      if (std::memcmp(expected.data(), frame.GetBits(), expected.size()) != 0 && differing++ < 5) {
        ADD_FAILURE() << "scene " << scene << " sprite " << sprite << " frame " << fw << "x" << fh << " mode "
                      << host.renderMode << " size " << d.size << " at " << d.position.x << "," << d.position.y
                      << " angle " << d.angle << " caching " << caching;
        std::memcpy(frame.GetBits(), expected.data(), expected.size());
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace motes

namespace motes {
namespace {

// 150 layers of a white sprite at alpha 6 drawn over one another into a dark
// frame, each with its own dither seed or none; the mean signed, mean and
// largest distance of the sprite's inner pixels from the exact sum
// (d ← 6 + d · 249/255 a layer).
struct LayerError {
  double mean = 0.0;
  double largest = 0.0;
  double bias = 0.0;
  std::vector<uint8_t> bytes;
};

LayerError FaintLayers(int32_t renderMode, bool dithered) {
  testing::RecordingHost host;
  host.SetFrameSize(40, 40);
  host.renderMode = renderMode;
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      uint8_t* p = frame.PixelAddress(x, y);
      p[0] = 60;
      p[1] = 40;
      p[2] = 30;
      p[3] = 255;
    }
  }
  Bitmap image;
  image.Create(16, 16);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) std::memset(image.PixelAddress(x, y), 255, 4);
  }
  SpriteDrawing d;
  d.image = &image;
  d.position = Point2(0.5f, 0.5f);
  d.size = 0.5f;
  d.centered = true;
  const uint8_t colour[4] = {255, 255, 255, 6};
  std::memcpy(d.color, colour, 4);
  constexpr int kLayers = 150;
  double exact[3] = {60, 40, 30};
  for (int layer = 0; layer < kLayers; ++layer) {
    d.dither = dithered ? static_cast<uint32_t>(layer) * 2654435761u + 1u : 0u;
    DrawSprite(&host, d);
    for (double& c : exact) c = 6.0 + c * 249.0 / 255.0;
  }
  LayerError e;
  int32_t n = 0;
  for (int32_t y = 13; y < 27; ++y) {
    for (int32_t x = 13; x < 27; ++x) {
      const uint8_t* p = frame.PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) {
        const double off = std::fabs(p[c] - exact[c]);
        e.bias += p[c] - exact[c];
        e.mean += off;
        e.largest = std::max(e.largest, off);
        ++n;
      }
    }
  }
  e.mean /= n;
  e.bias /= n;
  e.bytes = Pixels(frame);
  return e;
}

// Plain rounding stops faint layers short of their sum (each layer's move
// rounds to nothing once the pixel is within 127.5/6 of the colour: the
// rings of dense smoke); dithered composites reach it, and the same seeds
// draw the same bytes.
TEST(SpriteDrawingDither, FaintLayersReachTheirSumWhenDithered) {
  // Over an opaque frame the alpha-keeping mode (3) draws as the plain one.
  for (const int32_t mode : {2, 0, 3}) {
    const LayerError plain = FaintLayers(mode, false);
    const LayerError dithered = FaintLayers(mode, true);
    EXPECT_GT(plain.mean, 10.0) << "mode " << mode << ": the fixture shows the stall";
    // Measured: plain 15.0 short on average (15.5 at most); dithered
    // −0.18 on average, 1.5 apart on average, 5.3 at most.
    EXPECT_LE(std::fabs(dithered.bias), 0.5) << "mode " << mode;
    EXPECT_LE(dithered.mean, 2.0) << "mode " << mode;
    EXPECT_LE(dithered.largest, 8.0) << "mode " << mode;
    EXPECT_EQ(FaintLayers(mode, true).bytes, dithered.bytes) << "mode " << mode;
  }
}

}  // namespace
}  // namespace motes
