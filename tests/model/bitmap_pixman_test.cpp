// Blit and BlitTransformed against pixman, used only as an independent
// oracle, on seeded random images, sizes, positions, scales and angles.
//
// Comparison is on premultiplied values. Blend codes 0 and 1 leave the
// frame's alpha alone and composite colour as if the frame were opaque,
// which is pixman's OVER / ADD into x8r8g8b8; there only colour is compared
// (and our alpha bytes must be unchanged). Codes 7 and 8 are OVER / ADD into
// a8r8g8b8 with the frame premultiplied first.
//
// Differences on purpose:
// - Whole-pixel sampling takes the source pixel under the target pixel's
//   centre, exactly, and at an exact tie (the centre on a pixel boundary)
//   the right or lower pixel; pixman's nearest filter takes the left or upper
//   one and steps through a 16.16 matrix. Pixels whose centre maps within
//   1/1000 source pixel of a boundary are therefore not compared.
// - Our bilinear rounds the weighted sum to nearest; pixman truncates. Both
//   use 7-bit weights, so the two agree within 2 levels, except where the
//   sample point lies within 1/1000 source pixel of a 1/128 weight step:
//   there the two may pick neighbouring weights, worth up to 2 more levels.
// - Our alpha-keeping codes store straight alpha (un-premultiplied and
//   rounded), so the premultiplied value read back may differ by 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pixman.h>
#include <sstream>
#include <string>
#include <vector>

#include "model/bitmap.h"
#include "tests/support/test_rng.h"

namespace motes {
namespace {

uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

using testing::Rng;

std::vector<uint8_t> RandomPixels(Rng& rng, int32_t width, int32_t height, bool opaque) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = rng.Byte();
    bytes[i + 1] = rng.Byte();
    bytes[i + 2] = rng.Byte();
    bytes[i + 3] = opaque ? 255 : rng.Alpha();
  }
  return bytes;
}

std::vector<uint32_t> Premultiplied(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint8_t* p = &bytes[i * 4];
    const uint32_t a = p[3];
    words[i] = Mul255(p[0], a) | Mul255(p[1], a) << 8 | Mul255(p[2], a) << 16 | a << 24;
  }
  return words;
}

// Target pixel (x, y) reads the source at M · (x + ½, y + ½, 1).
struct Matrix {
  double m[2][3];
};

pixman_fixed_t Fixed(double value) { return static_cast<pixman_fixed_t>(std::llround(value * 65536.0)); }

struct Scene {
  int32_t sourceWidth = 0, sourceHeight = 0;
  std::vector<uint8_t> source;  // straight BGRA
  int32_t width = 0, height = 0;
  std::vector<uint8_t> frame;  // straight BGRA
  int32_t blend = 0;
  uint8_t alpha = 255;
};

// pixman's result for the scene, as premultiplied BGRA words; for codes 0
// and 1 the frame is x8r8g8b8 (colour taken as it is, alpha ignored).
std::vector<uint32_t> PixmanResult(const Scene& scene, const Matrix& matrix, bool bilinear) {
  std::vector<uint32_t> source = Premultiplied(scene.source);
  const bool keepAlpha = scene.blend == kBlendNormalKeepAlpha || scene.blend == kBlendAdditiveKeepAlpha;
  std::vector<uint32_t> frame(static_cast<std::size_t>(scene.width) * scene.height);
  if (keepAlpha) {
    frame = Premultiplied(scene.frame);
  } else {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const uint8_t* p = &scene.frame[i * 4];
      frame[i] = p[0] | p[1] << 8 | p[2] << 16 | 0xFFu << 24;
    }
  }
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, scene.sourceWidth, scene.sourceHeight, source.data(),
                                                 scene.sourceWidth * 4);
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) transform.matrix[r][c] = Fixed(matrix.m[r][c]);
  }
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  pixman_image_t* dst = pixman_image_create_bits(keepAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, scene.width,
                                                 scene.height, frame.data(), scene.width * 4);
  pixman_image_t* mask = nullptr;
  if (scene.alpha != 255) {
    const pixman_color_t colour = {0, 0, 0, static_cast<uint16_t>(scene.alpha * 257)};
    mask = pixman_image_create_solid_fill(&colour);
  }
  const bool additive = scene.blend == kBlendAdditive || scene.blend == kBlendAdditiveKeepAlpha;
  pixman_image_composite32(additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, scene.width,
                           scene.height);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  if (mask != nullptr) pixman_image_unref(mask);
  return frame;
}

// Both walks through the source round to 16.16 in their own ways; over a
// 40-pixel span they part by up to about 1/1000 source pixel.
constexpr double kCoordinateMargin = 1e-3;

// Does target pixel (x, y) map within `margin` of a source pixel boundary
// (for nearest) or of a 1/128 weight step (for bilinear)?
bool Ambiguous(const Matrix& matrix, int32_t x, int32_t y, double margin, bool bilinear) {
  for (int r = 0; r < 2; ++r) {
    double p = matrix.m[r][0] * (x + 0.5) + matrix.m[r][1] * (y + 0.5) + matrix.m[r][2];
    double step = 1.0;
    if (bilinear) {
      p = (p - 0.5) * 128.0;
      step = 128.0;
    }
    const double distance = std::fabs(p - std::round(p));
    if (distance < margin * step) return true;
  }
  return false;
}

// Compares our result with pixman's; returns a description of the first
// few differences beyond `tolerance` (empty when none).
std::string Compare(const Scene& scene, const Bitmap& ours, const std::vector<uint32_t>& theirs, const Matrix& matrix,
                    bool bilinear, int tolerance) {
  const bool keepAlpha = scene.blend == kBlendNormalKeepAlpha || scene.blend == kBlendAdditiveKeepAlpha;
  std::ostringstream out;
  int reported = 0;
  for (int32_t y = 0; y < scene.height; ++y) {
    for (int32_t x = 0; x < scene.width; ++x) {
      const uint8_t* p = ours.PixelAddress(x, y);
      const uint8_t* before = &scene.frame[(static_cast<std::size_t>(y) * scene.width + x) * 4];
      const uint32_t word = theirs[static_cast<std::size_t>(y) * scene.width + x];
      int expected[4], actual[4];
      for (int c = 0; c < 4; ++c) expected[c] = static_cast<int>((word >> (8 * c)) & 0xFF);
      if (keepAlpha) {
        for (int c = 0; c < 3; ++c) actual[c] = static_cast<int>(Mul255(p[c], p[3]));
        actual[3] = p[3];
      } else {
        for (int c = 0; c < 3; ++c) actual[c] = p[c];
        // The frame's alpha is left alone.
        actual[3] = p[3];
        expected[3] = before[3];
      }
      int extra = 0;
      if (Ambiguous(matrix, x, y, kCoordinateMargin, bilinear)) {
        if (!bilinear) continue;
        extra = 2;
      }
      for (int c = 0; c < 4; ++c) {
        const int allowed = (c == 3 && !keepAlpha) ? 0 : tolerance + extra;
        if (std::abs(actual[c] - expected[c]) > allowed && reported < 5) {
          out << " pixel " << x << "," << y << " channel " << c << ": ours " << actual[c] << " pixman " << expected[c]
              << ";";
          ++reported;
        }
      }
    }
  }
  return out.str();
}

Scene RandomScene(Rng& rng, int32_t blend) {
  Scene scene;
  scene.sourceWidth = rng.Int(1, 20);
  scene.sourceHeight = rng.Int(1, 20);
  scene.source = RandomPixels(rng, scene.sourceWidth, scene.sourceHeight, false);
  scene.width = rng.Int(1, 40);
  scene.height = rng.Int(1, 40);
  // Frames are usually opaque; half the scenes test translucent ones.
  scene.frame = RandomPixels(rng, scene.width, scene.height, rng.Int(0, 1) == 0);
  scene.blend = blend;
  scene.alpha = rng.Int(0, 2) == 0 ? rng.Byte() : 255;
  return scene;
}

Bitmap Attached(Scene& scene, std::vector<uint8_t>& pixels, bool smoothing) {
  pixels = scene.frame;
  Bitmap target;
  target.Attach(pixels.data(), scene.width, scene.height, scene.width * 4);
  target.SetSmoothing(smoothing);
  return target;
}

Bitmap SourceBitmap(Scene& scene) {
  Bitmap source;
  source.Attach(scene.source.data(), scene.sourceWidth, scene.sourceHeight, scene.sourceWidth * 4);
  return source;
}

constexpr int32_t kBlendCodes[] = {kBlendNormal, kBlendAdditive, kBlendNormalKeepAlpha, kBlendAdditiveKeepAlpha};

// A position in [-extent - 2, size + 2]: clipped at either edge as often as
// inside.
double RandomPosition(Rng& rng, double extent, int32_t size) { return rng.Real(-extent - 2.0, size + 2.0); }

struct BlitCase {
  double left, top, width, height;
};

void CheckBlit(Scene& scene, const BlitCase& c, bool smoothing, const std::string& label) {
  std::vector<uint8_t> pixels;
  Bitmap target = Attached(scene, pixels, smoothing);
  Bitmap source = SourceBitmap(scene);
  const float left = static_cast<float>(c.left), top = static_cast<float>(c.top);
  const float width = static_cast<float>(c.width), height = static_cast<float>(c.height);
  target.Blit(source, scene.blend, left, top, width, height, scene.alpha);
  Matrix matrix;
  if (smoothing) {
    const double ku = scene.sourceWidth / static_cast<double>(width);
    const double kv = scene.sourceHeight / static_cast<double>(height);
    matrix = {{{ku, 0, -left * ku}, {0, kv, -top * kv}}};
  } else {
    // Whole pixels: the rectangle rounded to the pixel grid first.
    const double x0 = std::floor(left + 0.5), y0 = std::floor(top + 0.5);
    const double w = std::floor(width + 0.5), h = std::floor(height + 0.5);
    const double ku = scene.sourceWidth / w, kv = scene.sourceHeight / h;
    matrix = {{{ku, 0, -x0 * ku}, {0, kv, -y0 * kv}}};
  }
  const std::vector<uint32_t> theirs = PixmanResult(scene, matrix, smoothing);
  const std::string differences = Compare(scene, target, theirs, matrix, smoothing, smoothing ? 2 : 1);
  EXPECT_TRUE(differences.empty()) << label << ":" << differences;
}

TEST(BitmapPixman, BlitAgreesForEveryBlendCodeAndSmoothing) {
  for (bool smoothing : {false, true}) {
    for (int32_t blend : kBlendCodes) {
      Rng rng(1000u + static_cast<uint32_t>(blend) + (smoothing ? 100u : 0u));
      for (int trial = 0; trial < 150; ++trial) {
        Scene scene = RandomScene(rng, blend);
        // Extents: the source's own size, whole multiples, or anything.
        const int32_t kind = rng.Int(0, 2);
        BlitCase c;
        if (kind == 0) {
          c.width = scene.sourceWidth;
          c.height = scene.sourceHeight;
        } else if (kind == 1) {
          c.width = scene.sourceWidth * rng.Int(2, 3);
          c.height = scene.sourceHeight * rng.Int(1, 3);
        } else {
          c.width = rng.Real(0.6, 30.0);
          c.height = rng.Real(0.6, 30.0);
        }
        c.left = RandomPosition(rng, c.width, scene.width);
        c.top = RandomPosition(rng, c.height, scene.height);
        std::ostringstream label;
        label << "smoothing " << smoothing << " blend " << blend << " trial " << trial << " rect " << c.left << ","
              << c.top << " " << c.width << "x" << c.height << " source " << scene.sourceWidth << "x"
              << scene.sourceHeight << " alpha " << int{scene.alpha};
        CheckBlit(scene, c, smoothing, label.str());
      }
    }
  }
}

TEST(BitmapPixman, BlitClippedAtEachEdge) {
  // An 8x6 sprite over each edge and corner of a 12x10 frame, by whole and
  // by fractional pixels.
  const BlitCase cases[] = {{-3, 2, 8, 6},         {7, 2, 8, 6},       {2, -4, 8, 6},
                            {2, 7, 8, 6},          {-3.4, -2.7, 8, 6}, {6.6, 6.2, 8, 6},
                            {-7.5, 3, 8, 6},       {11.5, 3, 8, 6},    {-2.25, 4.75, 10.5, 7.5},
                            {5.3, -5.1, 10.5, 7.5}};
  for (bool smoothing : {false, true}) {
    for (int32_t blend : kBlendCodes) {
      Rng rng(77);
      for (const BlitCase& c : cases) {
        Scene scene;
        scene.sourceWidth = 8;
        scene.sourceHeight = 6;
        scene.source = RandomPixels(rng, 8, 6, false);
        scene.width = 12;
        scene.height = 10;
        scene.frame = RandomPixels(rng, 12, 10, false);
        scene.blend = blend;
        std::ostringstream label;
        label << "smoothing " << smoothing << " blend " << blend << " at " << c.left << "," << c.top;
        CheckBlit(scene, c, smoothing, label.str());
      }
    }
  }
}

struct TransformCase {
  double centreX, centreY, width, height, scale, angle;
};

void CheckTransformed(Scene& scene, const TransformCase& c, bool smoothing, const std::string& label) {
  std::vector<uint8_t> pixels;
  Bitmap target = Attached(scene, pixels, smoothing);
  Bitmap source = SourceBitmap(scene);
  const float cx = static_cast<float>(c.centreX), cy = static_cast<float>(c.centreY);
  const float width = static_cast<float>(c.width), height = static_cast<float>(c.height);
  const float scale = static_cast<float>(c.scale), angle = static_cast<float>(c.angle);
  target.BlitTransformed(source, scene.blend, cx, cy, width, height, scale, angle, scene.alpha);
  const double radians = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  const double cs = std::cos(radians), sn = std::sin(radians);
  const double ku = scene.sourceWidth / (static_cast<double>(width) * scale);
  const double kv = scene.sourceHeight / (static_cast<double>(height) * scale);
  const Matrix matrix = {{{cs * ku, sn * ku, -(cs * cx + sn * cy) * ku + scene.sourceWidth / 2.0},
                          {-sn * kv, cs * kv, (sn * cx - cs * cy) * kv + scene.sourceHeight / 2.0}}};
  const std::vector<uint32_t> theirs = PixmanResult(scene, matrix, smoothing);
  const std::string differences = Compare(scene, target, theirs, matrix, smoothing, smoothing ? 2 : 1);
  EXPECT_TRUE(differences.empty()) << label << ":" << differences;
}

TEST(BitmapPixman, BlitTransformedAgreesForEveryBlendCodeAndSmoothing) {
  for (bool smoothing : {false, true}) {
    for (int32_t blend : kBlendCodes) {
      Rng rng(2000u + static_cast<uint32_t>(blend) + (smoothing ? 100u : 0u));
      for (int trial = 0; trial < 150; ++trial) {
        Scene scene = RandomScene(rng, blend);
        TransformCase c;
        c.width = rng.Real(1.0, 24.0);
        c.height = rng.Real(1.0, 24.0);
        c.scale = rng.Int(0, 3) == 0 ? 1.0 : rng.Real(0.3, 2.5);
        c.angle = rng.Int(0, 4) == 0 ? 0.0 : rng.Real(-720.0, 720.0);
        const double reach = std::hypot(c.width, c.height) * c.scale / 2.0;
        c.centreX = rng.Real(-reach, scene.width + reach);
        c.centreY = rng.Real(-reach, scene.height + reach);
        std::ostringstream label;
        label << "smoothing " << smoothing << " blend " << blend << " trial " << trial << " centre " << c.centreX << ","
              << c.centreY << " size " << c.width << "x" << c.height << " scale " << c.scale << " angle " << c.angle;
        CheckTransformed(scene, c, smoothing, label.str());
      }
    }
  }
}

TEST(BitmapPixman, BlitTransformedClippedAtEachEdge) {
  const TransformCase cases[] = {{0.5, 5, 9, 7, 1, 30},    {11.5, 5, 9, 7, 1, -60}, {6, 0.2, 9, 7, 1.3, 100},
                                 {6, 9.7, 9, 7, 0.8, 200}, {-1, -1, 9, 7, 1, 45},   {13, 11, 9, 7, 1.5, 135}};
  for (bool smoothing : {false, true}) {
    for (int32_t blend : kBlendCodes) {
      Rng rng(91);
      for (const TransformCase& c : cases) {
        Scene scene;
        scene.sourceWidth = 9;
        scene.sourceHeight = 7;
        scene.source = RandomPixels(rng, 9, 7, false);
        scene.width = 12;
        scene.height = 10;
        scene.frame = RandomPixels(rng, 12, 10, false);
        scene.blend = blend;
        std::ostringstream label;
        label << "smoothing " << smoothing << " blend " << blend << " centre " << c.centreX << "," << c.centreY;
        CheckTransformed(scene, c, smoothing, label.str());
      }
    }
  }
}

}  // namespace
}  // namespace motes
