// A small painter for the pictures the examples use (make-images): a
// picture of straight RGB in floats, 0 to 1, that shapes are painted over
// with anti-aliased coverage (polygons by sub-scanlines with exact
// horizontal cover), gradients, soft glows and noise, and that becomes an
// opaque Bitmap with a dither of under one level, so gradients do not band.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

struct Rgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// Rgb from 0-255 channels.
constexpr Rgb Rgb8(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}
Rgb Mix(Rgb a, Rgb b, float t);

struct PaintPoint {
  float x = 0.0f, y = 0.0f;
};

class PaintCanvas {
 public:
  PaintCanvas(int32_t width, int32_t height, Rgb fill = {});

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  Rgb At(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
  void Set(int32_t x, int32_t y, Rgb c) { pixels_[Index(x, y)] = c; }

  // Rows from `top` colour at y = 0 to `bottom` at the last row, through
  // `middle` at height × middleAt (straight lines between).
  void VerticalGradient(Rgb top, Rgb middle, float middleAt, Rgb bottom);
  // The polygon (pixel coordinates, even-odd) painted over at `alpha`.
  void FillPolygon(const std::vector<PaintPoint>& points, Rgb colour, float alpha = 1.0f);
  void FillRect(float left, float top, float right, float bottom, Rgb colour, float alpha = 1.0f);
  // A disc painted over, its edge anti-aliased over a pixel.
  void FillDisc(float cx, float cy, float radius, Rgb colour, float alpha = 1.0f);
  // Light added: colour × intensity × (1 − d / radius)^falloff.
  void AddGlow(float cx, float cy, float radius, Rgb colour, float intensity, float falloff = 2.0f);
  // Every pixel times (1 − strength × (distance from the centre / the
  // half diagonal)^2): a vignette.
  void Vignette(float strength);

  // The picture as an opaque image, each channel dithered by a hash of the
  // pixel by less than a level (so that slow gradients do not band).
  Bitmap ToBitmap() const;
  // The picture as a mask: white where the luminance is at least
  // `threshold`, black elsewhere.
  Bitmap ToMask(float threshold) const;

 private:
  std::size_t Index(int32_t x, int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  // Blends colour over pixel (x, y) with coverage a.
  void Blend(int32_t x, int32_t y, Rgb colour, float a);

  int32_t width_;
  int32_t height_;
  std::vector<Rgb> pixels_;
};

// Smooth value noise in [0, 1] (hashed lattice values, eased between), and
// octaves of it.
float ValueNoise(float x, float y, uint32_t seed = 0);
float FractalNoise(float x, float y, int octaves, uint32_t seed = 0);
// A hash of two integers to [0, 1).
float Hash01(int32_t i, int32_t j, uint32_t seed = 0);

}  // namespace motes::host
