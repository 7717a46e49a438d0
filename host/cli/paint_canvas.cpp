/*
 * Paints into one row-major buffer of float pixels and turns it into 8-bit images at the end.
 * Polygons, rectangles and discs work out a coverage for each pixel and go through Blend, which
 * clips and mixes; the gradient, glow and vignette write to the buffer directly, so they keep to
 * its bounds themselves. Each call works on what earlier calls left, so the order of painting
 * shows in the picture. Glows may push channels above 1, and they stay there until ToBitmap clamps
 * them. The noise functions need no canvas and share their hash with the dither.
 */
#include "host/cli/paint_canvas.h"

#include <algorithm>
#include <cmath>

namespace motes::host {
namespace {

// Sub-scanlines per row of a polygon: vertical coverage in steps of a
// quarter pixel; the horizontal coverage of each is exact.
constexpr int32_t kSubRows = 4;

// Shifts and odd multipliers are each reversible on 32 bits, so different inputs never give the
// same output; 0 stays 0.
uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

}  // namespace

// t is not limited here: 0 gives a, 1 gives b, and values outside run past the ends.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The casts to unsigned let negative coordinates wrap in a defined way instead of overflowing.
float Hash01(int32_t i, int32_t j, uint32_t seed) {
  const uint32_t h =
      Mix32(static_cast<uint32_t>(i) * 0x8da6b343U ^ static_cast<uint32_t>(j) * 0xd8163841U ^ seed * 0xcb1ab31fU);
  // Only the top 24 bits are kept because a float holds 24 exactly; the largest result is 16777215
  // / 16777216, so rounding cannot reach 1.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
  // floor, not a plain cast, keeps cells even below zero: -0.25 lies in cell -1 at u = 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const auto i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
  const float u = x - fx, v = y - fy;
  // The easing has zero slope at both ends, so neighbouring cells meet without a crease; u = 0.25
  // becomes 0.15625.
  const float su = u * u * (3.0f - 2.0f * u), sv = v * v * (3.0f - 2.0f * v);
  const float a = Hash01(i, j, seed), b = Hash01(i + 1, j, seed);
  const float c = Hash01(i, j + 1, seed), d = Hash01(i + 1, j + 1, seed);
  const float top = a + (b - a) * su, bottom = c + (d - c) * su;
  return top + (bottom - top) * sv;
}

// Dividing by the summed weights keeps the range of a single octave: three octaves weigh 0.5 +
// 0.25 + 0.125 = 0.875. At least one octave is needed, since none would divide 0 by 0.
float FractalNoise(float x, float y, int octaves, uint32_t seed) {
  float sum = 0.0f, weight = 0.5f, total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    // A different seed for each octave keeps them from repeating the same lattice values at
    // another scale.
    sum += weight * ValueNoise(x, y, seed + static_cast<uint32_t>(o) * 101u);
    total += weight;
    x *= 2.03f;
    y *= 2.03f;
    weight *= 0.5f;
  }
  return sum / total;
}

PaintCanvas::PaintCanvas(int32_t width, int32_t height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void PaintCanvas::Blend(int32_t x, int32_t y, Rgb c, float a) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || a <= 0.0f) return;
  Rgb& p = pixels_[Index(x, y)];
  // Coverage times alpha may exceed 1, and an unclamped Mix would then overshoot the colour.
  a = std::min(a, 1.0f);
  p = Mix(p, c, a);
}

// Overwrites the whole canvas, so it belongs before the shapes. With 5 rows and middleAt 0.25, row
// 1 has t = 0.25 and is exactly the middle colour.
void PaintCanvas::VerticalGradient(Rgb top, Rgb middle, float middleAt, Rgb bottom) {
  for (int32_t y = 0; y < height_; ++y) {
    const float t = height_ > 1 ? static_cast<float>(y) / static_cast<float>(height_ - 1) : 0.0f;
    const Rgb c =
        t < middleAt ? Mix(top, middle, t / middleAt) : Mix(middle, bottom, (t - middleAt) / (1.0f - middleAt));
    for (int32_t x = 0; x < width_; ++x) pixels_[Index(x, y)] = c;
  }
}

// For each pixel row, four sample lines are cut against the edges, the inside spans are summed
// into cover, and the row is blended once. Blending each span by itself would mix a translucent
// colour several times.
void PaintCanvas::FillPolygon(const std::vector<PaintPoint>& points, Rgb colour, float alpha) {
  if (points.size() < 3) return;
  float top = points[0].y, bottom = points[0].y;
  for (const PaintPoint& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(top)));
  const int32_t y1 = std::min(height_ - 1, static_cast<int32_t>(std::ceil(bottom)));
  std::vector<float> cover(static_cast<std::size_t>(width_) + 2);
  std::vector<float> crossings;
  for (int32_t y = y0; y <= y1; ++y) {
    std::fill(cover.begin(), cover.end(), 0.0f);
    // An empty range to start with, so a row that no span touches blends nothing.
    int32_t left = width_, right = -1;
    for (int32_t s = 0; s < kSubRows; ++s) {
      const float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) / kSubRows;
      crossings.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        const PaintPoint& a = points[i];
        const PaintPoint& b = points[(i + 1) % points.size()];
        // The half-open test counts a vertex lying on the sample line for one side only, so
        // crossings stay even in number. It also skips horizontal edges, which would divide by
        // zero below.
        if ((a.y <= sy) == (b.y <= sy)) continue;
        crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const float xa = std::clamp(crossings[k], 0.0f, static_cast<float>(width_));
        const float xb = std::clamp(crossings[k + 1], 0.0f, static_cast<float>(width_));
        if (xb <= xa) continue;
        const auto ia = static_cast<int32_t>(xa), ib = static_cast<int32_t>(xb);
        left = std::min(left, ia);
        right = std::max(right, std::min(ib, width_ - 1));
        const float share = 1.0f / kSubRows;
        // A span from 2.25 to 4.5 adds 0.75 / 4 to pixel 2, 1 / 4 to pixel 3 and 0.5 / 4 to pixel
        // 4.
        if (ia == ib) {
          cover[static_cast<std::size_t>(ia)] += (xb - xa) * share;
          continue;
        }
        cover[static_cast<std::size_t>(ia)] += (static_cast<float>(ia + 1) - xa) * share;
        for (int32_t x = ia + 1; x < ib; ++x) cover[static_cast<std::size_t>(x)] += share;
        // ib equals width_ when the span reaches the right edge, where there is no pixel to cover.
        if (ib < width_) cover[static_cast<std::size_t>(ib)] += (xb - static_cast<float>(ib)) * share;
      }
    }
    for (int32_t x = left; x <= right; ++x) Blend(x, y, colour, cover[static_cast<std::size_t>(x)] * alpha);
  }
}

void PaintCanvas::FillRect(float left, float top, float right, float bottom, Rgb colour, float alpha) {
  FillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, colour, alpha);
}

void PaintCanvas::FillDisc(float cx, float cy, float radius, Rgb colour, float alpha) {
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(cx - radius - 1)));
  const int32_t x1 = std::min(width_ - 1, static_cast<int32_t>(std::ceil(cx + radius + 1)));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(cy - radius - 1)));
  const int32_t y1 = std::min(height_ - 1, static_cast<int32_t>(std::ceil(cy + radius + 1)));
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      // Coverage comes from the distance to the pixel's centre: for radius 10 it is 1 at 9.5, 0.5
      // at 10 and 0 at 10.5.
      Blend(x, y, colour, std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * alpha);
    }
  }
}

void PaintCanvas::AddGlow(float cx, float cy, float radius, Rgb colour, float intensity, float falloff) {
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(cx - radius)));
  const int32_t x1 = std::min(width_ - 1, static_cast<int32_t>(std::ceil(cx + radius)));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(cy - radius)));
  const int32_t y1 = std::min(height_ - 1, static_cast<int32_t>(std::ceil(cy + radius)));
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / radius;
      // Beyond the radius 1 - d is negative, and pow of that with a fractional falloff is not a
      // number.
      if (d >= 1.0f) continue;
      const float w = intensity * std::pow(1.0f - d, falloff);
      Rgb& p = pixels_[Index(x, y)];
      p.r += colour.r * w;
      p.g += colour.g * w;
      p.b += colour.b * w;
    }
  }
}

void PaintCanvas::Vignette(float strength) {
  const float cx = static_cast<float>(width_) / 2.0f, cy = static_cast<float>(height_) / 2.0f;
  const float reach = std::hypot(cx, cy);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) / reach;
      // The factor is 1 at the centre and 1 - strength at pixel (0, 0), where d is 1.
      const float k = 1.0f - strength * d * d;
      Rgb& p = pixels_[Index(x, y)];
      p = {p.r * k, p.g * k, p.b * k};
    }
  }
}

Bitmap PaintCanvas::ToBitmap() const {
  Bitmap image;
  image.Create(width_, height_);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      const Rgb& p = pixels_[Index(x, y)];
      uint8_t* d = image.PixelAddress(x, y);
      // The bitmap's bytes are laid out blue, green, red, alpha.
      const float channels[3] = {p.b, p.g, p.r};
      for (int c = 0; c < 3; ++c) {
        const float dither = Hash01(x, y, 7u + static_cast<uint32_t>(c)) - 0.5f;
        // The dither stays within 0.45 of a level, so whole levels survive: 100 stays 100, while
        // 100.3 becomes 100 or 101 depending on the pixel.
        const float v = std::clamp(channels[c], 0.0f, 1.0f) * 255.0f + dither * 0.9f;
        d[c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
      d[3] = 255;
    }
  }
  return image;
}

Bitmap PaintCanvas::ToMask(float threshold) const {
  Bitmap image;
  image.Create(width_, height_);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      const Rgb& p = pixels_[Index(x, y)];
      // Reads the unclamped floats, so a channel a glow has raised above 1 counts in full.
      const uint8_t v = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b >= threshold ? 255 : 0;
      uint8_t* d = image.PixelAddress(x, y);
      d[0] = d[1] = d[2] = v;
      d[3] = 255;
    }
  }
  return image;
}

}  // namespace motes::host
