// Exact results of the Bitmap pixel operations on small hand-made images,
// clipping, and inputs that must draw nothing (checked against guard bytes
// around an attached target; run under the sanitizers as well).
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "model/bitmap.h"

namespace motes {
namespace {

using Pixel = std::array<uint8_t, 4>;  // blue, green, red, alpha

// Returns a copy of the four bytes, so the value does not follow later changes to the image.
Pixel At(const Bitmap& image, int32_t x, int32_t y) {
  const uint8_t* p = image.PixelAddress(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void Set(Bitmap& image, int32_t x, int32_t y, Pixel value) {
  uint8_t* p = image.PixelAddress(x, y);
  for (int c = 0; c < 4; ++c) p[c] = value[static_cast<std::size_t>(c)];
}

Bitmap Filled(int32_t width, int32_t height, Pixel value) {
  Bitmap image;
  // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns a Bitmap.
  EXPECT_TRUE(image.Create(width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) Set(image, x, y, value);
  }
  return image;
}

// A target attached inside a larger buffer, with guard bytes around it and
// at the end of every row, so writes outside the image are seen.
class GuardedTarget {
 public:
  // The stride leaves 16 guard bytes after each row, and two extra rows guard the top and bottom.
  // A 5 x 5 image has a stride of 36 in a buffer of 252 bytes and starts at byte 36.
  GuardedTarget(int32_t width, int32_t height, Pixel fill)
      : width_(width),
        height_(height),
        stride_(width * 4 + 16),
        buffer_(static_cast<std::size_t>(stride_) * (height + 2), kGuard) {
    // The image refers to buffer_ rather than owning pixels, so the vector must not be resized
    // while the image is in use.
    image_.Attach(buffer_.data() + stride_, width, height, stride_);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) Set(image_, x, y, fill);
    }
  }
  Bitmap& image() { return image_; }
  // Rows are counted in the buffer, not in the image: image row y is buffer row y + 1. Only bytes
  // outside the image are compared, so a test may draw whatever it likes inside.
  bool GuardsIntact() const {
    for (int32_t row = 0; row < height_ + 2; ++row) {
      for (int32_t byte = 0; byte < stride_; ++byte) {
        const bool inside = row >= 1 && row <= height_ && byte < width_ * 4;
        if (!inside && buffer_[static_cast<std::size_t>(row * stride_ + byte)] != kGuard) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  static constexpr uint8_t kGuard = 0xA5;
  // These must stay declared before buffer_, whose size is computed from stride_: members are
  // initialised in declaration order.
  int32_t width_, height_, stride_;
  std::vector<uint8_t> buffer_;
  Bitmap image_;
};

TEST(BitmapTint, ScalesEveryChannelRoundingToNearest) {
  Bitmap image = Filled(2, 1, {200, 100, 50, 255});
  Set(image, 1, 0, {1, 2, 255, 3});
  // The arguments start with red while a Pixel starts with blue, so blue = 0 clears element 0 of
  // both pixels.
  image.Tint(/*red=*/128, /*green=*/255, /*blue=*/0, /*alpha=*/128);
  // round(50·128/255) = round(25.1) = 25, round(255·128/255) = 128.
  EXPECT_EQ(At(image, 0, 0), (Pixel{0, 100, 25, 128}));
  // round(255·128/255) = 128, round(3·128/255) = round(1.506) = 2.
  EXPECT_EQ(At(image, 1, 0), (Pixel{0, 2, 128, 2}));
  Bitmap white = Filled(1, 1, {9, 99, 199, 254});
  // A factor of 255 must be an exact identity, since v · 255 / 255 = v.
  white.Tint(255, 255, 255, 255);
  EXPECT_EQ(At(white, 0, 0), (Pixel{9, 99, 199, 254}));
  Bitmap empty;
  empty.Tint(1, 2, 3, 4);  // nothing to do, no crash
  EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(BitmapResample, NearestPicksThePixelUnderEachCentre) {
  Bitmap source;
  ASSERT_TRUE(source.Create(4, 2));
  for (int32_t x = 0; x < 4; ++x) {
    // Blue holds the column and green the row, so each target pixel tells which source pixel was
    // picked.
    Set(source, x, 0, {static_cast<uint8_t>(x), 0, 0, 255});
    Set(source, x, 1, {static_cast<uint8_t>(x), 1, 0, 255});
  }
  Bitmap target;
  // Target column 0 has its centre at 0.5 · 4 / 2 = 1, on the boundary between source pixels 0 and
  // 1, and the right one wins. The row centres map to 0.25, 0.75, 1.25 and 1.75.
  ASSERT_TRUE(source.Resample(target, 2, 4, kResampleDefault));
  ASSERT_EQ(target.GetWidth(), 2);
  ASSERT_EQ(target.GetHeight(), 4);
  EXPECT_EQ(target.GetStride(), 8);  // owned and packed
  // Columns: centres 1 and 3 of 4; rows: 0, 0, 1, 1.
  EXPECT_EQ(At(target, 0, 0), (Pixel{1, 0, 0, 255}));
  EXPECT_EQ(At(target, 1, 1), (Pixel{3, 0, 0, 255}));
  EXPECT_EQ(At(target, 0, 2), (Pixel{1, 1, 0, 255}));
  EXPECT_EQ(At(target, 1, 3), (Pixel{3, 1, 0, 255}));
}

TEST(BitmapResample, BilinearInterpolatesPremultipliedWithEdgesRepeated) {
  Bitmap source;
  ASSERT_TRUE(source.Create(2, 1));
  Set(source, 0, 0, {0, 0, 0, 255});
  Set(source, 1, 0, {255, 255, 255, 255});
  // Resample takes the smoothing flag from the source image; the target's flag is left unset here.
  source.SetSmoothing(true);
  Bitmap target;
  ASSERT_TRUE(source.Resample(target, 4, 1, kResampleDefault));
  // Sample points -0.25 (clamped), 0.25, 0.75, 1.25 (clamped); weights in
  // 128ths: 255·32/128 = 63.75 -> 64, 255·96/128 = 191.25 -> 191.
  EXPECT_EQ(At(target, 0, 0)[0], 0);
  EXPECT_EQ(At(target, 1, 0)[0], 64);
  EXPECT_EQ(At(target, 2, 0)[0], 191);
  EXPECT_EQ(At(target, 3, 0)[0], 255);
  EXPECT_EQ(At(target, 2, 0)[3], 255);

  // A uniform image stays exactly uniform, however faint.
  for (const Pixel uniform : {Pixel{1, 2, 3, 4}, Pixel{255, 128, 7, 255}, Pixel{200, 9, 99, 1}}) {
    // With alpha 1, premultiplying 200, 9 and 99 into bytes would leave 1, 0 and 0, from which the
    // colour cannot be recovered. Exact equality therefore needs finer intermediate values.
    Bitmap flat = Filled(7, 5, uniform);
    flat.SetSmoothing(true);
    ASSERT_TRUE(flat.Resample(target, 3, 11, kResampleDefault));
    for (int32_t y = 0; y < 11; ++y) {
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(At(target, x, y), uniform) << x << "," << y;
    }
  }

  // A transparent neighbour does not darken the colour.
  Set(source, 0, 0, {0, 0, 0, 0});
  Set(source, 1, 0, {0, 0, 200, 255});
  ASSERT_TRUE(source.Resample(target, 4, 1, kResampleDefault));
  // The sample at 0.25 takes a quarter of the right pixel: alpha 63.75 -> 64, premultiplied red
  // 50. Dividing by that alpha gives back 200, where averaging straight colours would give 50.
  EXPECT_EQ(At(target, 1, 0), (Pixel{0, 0, 200, 64}));
}

TEST(BitmapResample, AreaAveragesTheCoveredPixels) {
  Bitmap source;
  ASSERT_TRUE(source.Create(3, 2));
  // Left 2x2: opaque red and transparent black; right column: opaque blue.
  Set(source, 0, 0, {0, 0, 255, 255});
  Set(source, 1, 0, {0, 0, 0, 0});
  Set(source, 0, 1, {0, 0, 0, 0});
  Set(source, 1, 1, {0, 0, 255, 255});
  Set(source, 2, 0, {255, 0, 0, 255});
  Set(source, 2, 1, {255, 0, 0, 255});
  Bitmap target;
  ASSERT_TRUE(source.Resample(target, 1, 1, kResampleArea));
  // Premultiplied sums over 6 pixels: red 510, blue 510, alpha 1020;
  // averages 85, 85, 170, straight 127.5 -> 128 each.
  EXPECT_EQ(At(target, 0, 0), (Pixel{128, 0, 128, 170}));

  // A uniform image stays exactly uniform, also through strong reductions.
  for (const Pixel uniform : {Pixel{1, 2, 3, 4}, Pixel{255, 128, 7, 255}, Pixel{200, 9, 99, 1}}) {
    Bitmap flat = Filled(97, 64, uniform);
    // The last size, 130 x 70, is larger than the 97 x 64 source, so the area filter is also
    // checked when enlarging.
    for (const auto& size : {std::array<int32_t, 2>{1, 1}, {5, 3}, {24, 24}, {130, 70}}) {
      ASSERT_TRUE(flat.Resample(target, size[0], size[1], kResampleArea));
      for (int32_t y = 0; y < size[1]; ++y) {
        for (int32_t x = 0; x < size[0]; ++x) {
          ASSERT_EQ(At(target, x, y), uniform) << size[0] << "x" << size[1] << " at " << x << "," << y;
        }
      }
    }
  }

  // 3 -> 2 columns: target 0 covers source 0 and half of 1.
  Bitmap row;
  ASSERT_TRUE(row.Create(3, 1));
  Set(row, 0, 0, {30, 0, 0, 255});
  Set(row, 1, 0, {90, 0, 0, 255});
  Set(row, 2, 0, {240, 0, 0, 255});
  ASSERT_TRUE(row.Resample(target, 2, 1, kResampleArea));
  EXPECT_EQ(At(target, 0, 0)[0], 50);   // (2·30 + 90) / 3
  EXPECT_EQ(At(target, 1, 0)[0], 190);  // (90 + 2·240) / 3
}

TEST(BitmapResample, RefusesEmptySourcesAndSizesAndMayResampleIntoItself) {
  Bitmap empty, target;
  // The target gets pixels first, so the null check below shows that a refused Resample empties it
  // instead of leaving the old picture.
  ASSERT_TRUE(target.Create(2, 2));
  EXPECT_FALSE(empty.Resample(target, 2, 2, kResampleDefault));
  EXPECT_EQ(target.GetBits(), nullptr);
  Bitmap source = Filled(2, 2, {1, 2, 3, 4});
  EXPECT_FALSE(source.Resample(target, 0, 5, kResampleDefault));
  EXPECT_FALSE(source.Resample(target, 5, -1, kResampleArea));
  EXPECT_EQ(target.GetBits(), nullptr);
  // Source and target are the same object here, so the old pixels must be read before the 3 x 1
  // result replaces them.
  ASSERT_TRUE(source.Resample(source, 3, 1, kResampleArea));
  EXPECT_EQ(source.GetWidth(), 3);
  EXPECT_EQ(At(source, 2, 0), (Pixel{1, 2, 3, 4}));
}

TEST(BitmapBlit, WholePixelBlendCodes) {
  // A half-transparent frame separates the two families of codes: those that leave alpha alone use
  // its colour as 100, those that keep alpha in the result use round(100·128/255) = 50.
  const Pixel frame = {100, 100, 100, 128};
  Bitmap source = Filled(1, 1, {200, 0, 0, 128});
  struct Case {
    int32_t blend;
    uint8_t alpha;
    Pixel expected;
  };
  // Premultiplied source: blue round(200·128/255) = 100, alpha 128.
  const Case cases[] = {
      // over: 100 + round(100·127/255) = 150; frame alpha kept
      {kBlendNormal, 255, {150, 50, 50, 128}},
      // unknown codes composite like 0
      {5, 255, {150, 50, 50, 128}},
      // additive: 100 + 100, alpha kept
      {kBlendAdditive, 255, {200, 100, 100, 128}},
      // global alpha 128: source blue 50, alpha 64; 50 + round(100·191/255)
      {kBlendNormal, 128, {125, 75, 75, 128}},
      // over with alpha: frame premultiplied 50; blue 100 + round(50·127/255)
      // = 125, alpha 128 + round(128·127/255) = 192; straight round(125·255/192)
      {kBlendNormalKeepAlpha, 255, {166, 33, 33, 192}},
      // additive with alpha: blue 100 + 50, alpha 255 (saturated)
      {kBlendAdditiveKeepAlpha, 255, {150, 50, 50, 255}},
  };
  for (const Case& c : cases) {
    // Every case needs a fresh frame, because Blit composites into the one it is given.
    Bitmap target = Filled(1, 1, frame);
    target.Blit(source, c.blend, 0.0f, 0.0f, 1.0f, 1.0f, c.alpha);
    EXPECT_EQ(At(target, 0, 0), c.expected) << "blend " << c.blend << " alpha " << int{c.alpha};
  }
}

TEST(BitmapBlit, WholePixelRoundsPositionAndScalesToTheExtent) {
  Bitmap source;
  ASSERT_TRUE(source.Create(2, 1));
  Set(source, 0, 0, {10, 0, 0, 255});
  Set(source, 1, 0, {20, 0, 0, 255});
  Bitmap target = Filled(8, 2, {0, 0, 0, 255});
  // Left 1.5 rounds to 2, width 3.6 to 4, top 0.4 to 0, height 0.6 to 1.
  target.Blit(source, kBlendNormal, 1.5f, 0.4f, 3.6f, 0.6f, 255);
  // The rectangle covers columns 2 to 5, so each of the two source pixels fills two columns.
  const uint8_t expected[8] = {0, 0, 10, 10, 20, 20, 0, 0};
  for (int32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(At(target, x, 0)[0], expected[x]) << x;
    EXPECT_EQ(At(target, x, 1)[0], 0) << x;
  }
  // Negative halves round upwards too: -0.5 -> 0.
  Bitmap again = Filled(4, 1, {0, 0, 0, 255});
  // Rounding is floor(v + 0.5). Rounding away from zero would place the image at -1 and show 20 in
  // column 0.
  again.Blit(source, kBlendNormal, -0.5f, 0.0f, 2.0f, 1.0f, 255);
  EXPECT_EQ(At(again, 0, 0)[0], 10);
  EXPECT_EQ(At(again, 1, 0)[0], 20);
}

TEST(BitmapBlit, ClipsAtEveryEdge) {
  Bitmap source;
  ASSERT_TRUE(source.Create(3, 3));
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      // The values 1 to 9 differ from each other and from the background 0, so a shifted or
      // repeated pixel shows up.
      Set(source, x, y, {static_cast<uint8_t>(1 + x + 3 * y), 0, 0, 255});
    }
  }
  struct Case {
    float left, top;
  };
  const Case cases[] = {{-2, 1}, {3, 1}, {1, -2}, {1, 3}, {-2, -2}, {3, 3}};
  for (bool smoothing : {false, true}) {
    for (const Case& c : cases) {
      GuardedTarget guarded(5, 5, {0, 0, 0, 255});
      Bitmap& target = guarded.image();
      // Positions are whole and the size is unscaled, so bilinear sample points fall on source
      // pixel centres and both modes must give the same values.
      target.SetSmoothing(smoothing);
      target.Blit(source, kBlendNormal, c.left, c.top, 3.0f, 3.0f, 255);
      EXPECT_TRUE(guarded.GuardsIntact());
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
          // With left -2 and top 1, target pixel (0, 1) maps to source (2, 0) and expects 3, while
          // (1, 1) maps to column 3 and stays 0.
          const int32_t sx = x - static_cast<int32_t>(c.left), sy = y - static_cast<int32_t>(c.top);
          const bool covered = sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
          const uint8_t expected = covered ? static_cast<uint8_t>(1 + sx + 3 * sy) : 0;
          EXPECT_EQ(At(target, x, y)[0], expected)
              << "smoothing " << smoothing << " at " << c.left << "," << c.top << " pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(BitmapBlit, SubPixelPlacementBlendsHalfway) {
  Bitmap source = Filled(2, 2, {200, 200, 200, 255});
  Bitmap target = Filled(4, 4, {0, 0, 0, 255});
  // Blit follows the target's smoothing flag, whereas Resample follows the source's.
  target.SetSmoothing(true);
  target.Blit(source, kBlendNormal, 1.5f, 1.0f, 2.0f, 2.0f, 255);
  // Columns 1 and 3 are half covered, column 2 fully; rows 1-2 fully.
  EXPECT_EQ(At(target, 0, 1)[0], 0);
  // The centre of column 1 lies at 1.5, exactly on the sprite's left edge, so half the sample
  // comes from the transparent outside: 200 / 2 = 100.
  EXPECT_EQ(At(target, 1, 1)[0], 100);
  EXPECT_EQ(At(target, 2, 1)[0], 200);
  EXPECT_EQ(At(target, 3, 2)[0], 100);
  EXPECT_EQ(At(target, 2, 0)[0], 0);
  EXPECT_EQ(At(target, 2, 3)[0], 0);
}

TEST(BitmapBlitTransformed, QuarterTurnIsClockwiseOnScreen) {
  // A 2x1 sprite, left pixel 10, right pixel 20, turned 90° clockwise about
  // its centre: the right pixel ends up below the left one.
  Bitmap source;
  ASSERT_TRUE(source.Create(2, 1));
  Set(source, 0, 0, {10, 0, 0, 255});
  Set(source, 1, 0, {20, 0, 0, 255});
  for (bool smoothing : {false, true}) {
    Bitmap target = Filled(4, 4, {0, 0, 0, 255});
    target.SetSmoothing(smoothing);
    // The position is the sprite's centre and the angle is in degrees. Turned about (2.5, 2), the
    // sprite covers exactly column 2 of rows 1 and 2, so smoothing changes nothing.
    target.BlitTransformed(source, kBlendNormal, 2.5f, 2.0f, 2.0f, 1.0f, 1.0f, 90.0f, 255);
    EXPECT_EQ(At(target, 2, 1)[0], 10) << smoothing;
    EXPECT_EQ(At(target, 2, 2)[0], 20) << smoothing;
    EXPECT_EQ(At(target, 1, 1)[0], 0) << smoothing;
    EXPECT_EQ(At(target, 3, 2)[0], 0) << smoothing;
  }
  // Scale 2 without rotation doubles each pixel; a negative scale is a half turn.
  Bitmap target = Filled(4, 2, {0, 0, 0, 255});
  target.BlitTransformed(source, kBlendNormal, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 0.0f, 255);
  EXPECT_EQ(At(target, 0, 0)[0], 10);
  EXPECT_EQ(At(target, 1, 1)[0], 10);
  EXPECT_EQ(At(target, 3, 0)[0], 20);
  // No refill is needed before this draw: the opaque sprite again covers the whole 4 x 2 target.
  target.BlitTransformed(source, kBlendNormal, 2.0f, 1.0f, 2.0f, 1.0f, -2.0f, 0.0f, 255);
  EXPECT_EQ(At(target, 0, 0)[0], 20);
  EXPECT_EQ(At(target, 3, 1)[0], 10);
}

TEST(BitmapBlit, DegenerateInputsDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 3.0e38f;
  Bitmap source = Filled(3, 2, {255, 255, 255, 255});
  Bitmap empty;
  struct Case {
    float a, b, w, h;
  };
  const Case cases[] = {{nan, 0, 3, 3},   {0, inf, 3, 3},   {0, 0, nan, 3},    {0, 0, 3, -inf},
                        {-huge, 0, 3, 3}, {huge, 0, 3, 3},  {0, -huge, 3, 3},  {0, 0, 0, 3},
                        {0, 0, -3, 3},    {0, 0, 1e-9f, 3}, {0, 0, 3, 1e-30f}, {0, 0, inf, inf}};
  for (bool smoothing : {false, true}) {
    for (const Case& c : cases) {
      // The target starts as all zeros, alpha included, so any contribution from the opaque white
      // source would be visible.
      GuardedTarget guarded(6, 5, {0, 0, 0, 0});
      Bitmap& target = guarded.image();
      target.SetSmoothing(smoothing);
      target.Blit(source, kBlendNormal, c.a, c.b, c.w, c.h, 255);
      target.BlitTransformed(source, kBlendAdditive, c.a, c.b, c.w, c.h, 1.0f, 0.0f, 255);
      // Width and left position serve again as scale and angle, so the first case has a NaN centre
      // and a NaN angle at once.
      target.BlitTransformed(source, kBlendAdditiveKeepAlpha, c.a, c.b, c.w, c.h, c.w, c.a, 255);
      target.Blit(empty, kBlendNormal, 0, 0, 3, 3, 255);
      target.Blit(source, kBlendNormal, 0, 0, 3, 3, 0);  // alpha 0
      EXPECT_TRUE(guarded.GuardsIntact());
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
          EXPECT_EQ(At(target, x, y), (Pixel{0, 0, 0, 0}))
              << "case " << c.a << " " << c.b << " " << c.w << " " << c.h << " at " << x << "," << y;
        }
      }
    }
  }
  // Scales and angles that place nothing.
  for (bool smoothing : {false, true}) {
    // None of these scales may draw at any of the angles. The value 1e-12 is a valid number, but
    // it shrinks the 3 x 3 rectangle to almost nothing.
    for (const float scale : {nan, inf, -inf, 0.0f, 1e-12f}) {
      for (const float angle : {0.0f, nan, inf}) {
        GuardedTarget guarded(6, 5, {0, 0, 0, 0});
        guarded.image().SetSmoothing(smoothing);
        guarded.image().BlitTransformed(source, kBlendNormal, 2, 2, 3, 3, scale, angle, 255);
        EXPECT_TRUE(guarded.GuardsIntact());
        for (int32_t y = 0; y < 5; ++y) {
          for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(guarded.image(), x, y)[3], 0);
        }
      }
    }
    // The scales above already prevent drawing on their own, so an infinite angle is tried once
    // more with the usable scale 1.
    GuardedTarget guarded(6, 5, {0, 0, 0, 0});
    guarded.image().BlitTransformed(source, kBlendNormal, 2, 2, 3, 3, 1.0f, inf, 255);
    EXPECT_EQ(At(guarded.image(), 2, 2)[3], 0);
  }
  // Drawing into an empty target is a no-op.
  empty.Blit(source, kBlendNormal, 0, 0, 3, 3, 255);
  empty.BlitTransformed(source, kBlendNormal, 0, 0, 3, 3, 1, 0, 255);
  EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(BitmapBlit, HugeExtentsStayInsideTheTarget) {
  Bitmap source = Filled(3, 3, {255, 0, 0, 255});
  for (bool smoothing : {false, true}) {
    GuardedTarget guarded(4, 3, {0, 0, 0, 255});
    Bitmap& target = guarded.image();
    target.SetSmoothing(smoothing);
    // The rectangle runs from -1e30 to 2e30 on both axes, so the target lies within it and
    // clipping must cut the extent down before pixels are walked.
    target.Blit(source, kBlendAdditive, -1.0e30f, -1.0e30f, 3.0e30f, 3.0e30f, 255);
    target.BlitTransformed(source, kBlendAdditive, 2.0f, 1.0f, 3.0f, 3.0f, 1.0e30f, 33.0f, 255);
    target.BlitTransformed(source, kBlendAdditive, 2.0f, 1.0f, 3.0f, 3.0f, 1.0f, 1.0e30f, 255);
    // Bilinear reaches half a source pixel past the rectangle (5e37 target
    // pixels here); whole pixels stop at its edge.
    const float huge = 3.0e38f;
    target.Blit(source, kBlendAdditive, -huge, -huge, huge, huge, 255);
    EXPECT_TRUE(guarded.GuardsIntact());
    // Additive blue saturates at 255, so the value does not depend on how many of the draws reach
    // this pixel.
    EXPECT_EQ(At(target, 1, 1)[0], 255);
  }
}

TEST(BitmapBlit, SourceSharingTheTargetPixels) {
  // Blitting an image onto itself, shifted, reads the pixels as they were.
  Bitmap image;
  ASSERT_TRUE(image.Create(4, 1));
  for (int32_t x = 0; x < 4; ++x) Set(image, x, 0, {static_cast<uint8_t>(10 * x), 0, 0, 255});
  Bitmap alias;
  // The alias is a separate Bitmap over the same memory, so the overlap cannot be found by
  // comparing the two objects' addresses.
  alias.Attach(image.GetBits(), 4, 1, 16);
  image.Blit(alias, kBlendNormal, 1.0f, 0.0f, 4.0f, 1.0f, 255);
  EXPECT_EQ(At(image, 0, 0)[0], 0);
  EXPECT_EQ(At(image, 1, 0)[0], 0);
  // Copying left to right in place would read column 1 after it had been overwritten with 0 and
  // give 0 here instead of 10.
  EXPECT_EQ(At(image, 2, 0)[0], 10);
  EXPECT_EQ(At(image, 3, 0)[0], 20);
}

TEST(BitmapBlit, RandomExtremeInputsStayInsideEveryBuffer) {
  // Seeded mixtures of ordinary, tiny, huge and non-finite values; sources
  // in buffers of exactly their size (the sanitizers see any read past
  // them), targets with guard bytes.
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,
                          -0.0f,
                          1e-30f,
                          1e-3f,
                          0.3f,
                          0.5f,
                          1.0f,
                          2.5f,
                          17.0f,
                          -17.0f,
                          1e6f,
                          -1e6f,
                          3e38f,
                          -3e38f,
                          inf,
                          -inf,
                          std::numeric_limits<float>::quiet_NaN()};
  // The fixed seed lets a failing trial number be run again. Adding or removing a draw shifts the
  // values of every later trial.
  std::mt19937 rng(31337);
  auto pick = [&]() {
    // About a third of the picks are hundredths between -50.00 and 49.99; the others come from the
    // table of special values.
    if (rng() % 3 == 0) return static_cast<float>(static_cast<int32_t>(rng() % 10000) - 5000) / 100.0f;
    return values[rng() % (sizeof values / sizeof values[0])];
  };
  // The codes 3, -1 and 255 are not among the named blend codes and must keep to the buffers as
  // well.
  const int32_t blends[] = {0, 1, 7, 8, 3, -1, 255};
  for (int trial = 0; trial < 3000; ++trial) {
    const int32_t sw = static_cast<int32_t>(1 + rng() % 9), sh = static_cast<int32_t>(1 + rng() % 9);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(sw) * sh * 4);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    Bitmap source;
    if (rng() % 2 == 0) {
      source.Attach(pixels.data(), sw, sh, sw * 4);
    } else {  // bottom-up rows
      // The attached pointer is the start of the last row in memory and the stride is negative.
      // For a 2 x 3 source it is byte 16 with stride -8, so image row 2 lies at byte 0.
      source.Attach(pixels.data() + static_cast<std::size_t>(sw) * 4 * (sh - 1), sw, sh, -sw * 4);
    }
    source.SetSmoothing(rng() % 2 == 0);
    GuardedTarget guarded(static_cast<int32_t>(1 + rng() % 12), static_cast<int32_t>(1 + rng() % 12),
                          {1, 2, 3, static_cast<uint8_t>(rng())});
    Bitmap& target = guarded.image();
    target.SetSmoothing(rng() % 2 == 0);
    const int32_t blend = blends[rng() % (sizeof blends / sizeof blends[0])];
    const uint8_t alpha = static_cast<uint8_t>(rng() % 2 == 0 ? 255 : rng());
    // Separate declarators are evaluated from left to right, so the six values are drawn in a
    // fixed order.
    const float a = pick(), b = pick(), w = pick(), h = pick(), scale = pick(), angle = pick();
    if (rng() % 2 == 0) {
      target.Blit(source, blend, a, b, w, h, alpha);
    } else {
      target.BlitTransformed(source, blend, a, b, w, h, scale, angle, alpha);
    }
    // ASSERT ends the test at the first damaged guard, so the message names the trial that caused
    // it.
    ASSERT_TRUE(guarded.GuardsIntact()) << "trial " << trial;
    Bitmap sized;
    const int32_t filters[] = {kResampleDefault, kResampleArea, 5};
    // A successful result is an image of up to 40 x 40 pixels that owns its memory. It is tinted
    // and drawn with the same rectangle, blend code and alpha, so that path meets the extreme
    // values too.
    if (source.Resample(sized, static_cast<int32_t>(1 + rng() % 40), static_cast<int32_t>(1 + rng() % 40),
                        filters[rng() % 3])) {
      sized.Tint(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                 static_cast<uint8_t>(rng()));
      target.Blit(sized, blend, a, b, w, h, alpha);
      ASSERT_TRUE(guarded.GuardsIntact()) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace motes
