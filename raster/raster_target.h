// Where a vector drawing goes: the host's frame (32-bit pixels, bytes blue,
// green, red, alpha, rows `stride` bytes apart, bottom-up when negative),
// how it is composited (the blend codes of Bitmap::Blit) and the global
// alpha byte that scales everything drawn (a particle's fade and the
// layer's opacity, as Blit's alpha argument).
#pragma once

#include <cstdint>

#include "model/bitmap.h"

namespace motes::raster {

struct RasterTarget {
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  // kBlendNormal (0), kBlendAdditive (1), kBlendNormalKeepAlpha (7),
  // kBlendAdditiveKeepAlpha (8); any other code composites as 0.
  int32_t blend = kBlendNormal;
  uint8_t alpha = 255;
  // Width ÷ height of one pixel as the frame is shown (1 for square
  // pixels): round shapes, widths and lengths are round and even on the
  // display, so in pixels they stretch down by this (RoundCone). Values
  // outside kMinPixelAspect .. kMaxPixelAspect, or not finite, draw as 1.
  double pixelAspect = 1.0;
};

inline constexpr double kMinPixelAspect = 1.0 / 64.0;
inline constexpr double kMaxPixelAspect = 64.0;

// The pixel aspect a drawing uses.
inline double PixelAspectOf(const RasterTarget& target) {
  const double a = target.pixelAspect;
  return a >= kMinPixelAspect && a <= kMaxPixelAspect ? a : 1.0;
}

// Frames wider or higher than this draw nothing: coordinates are held in
// 1/256 pixel in 32 bits with room for the clip arithmetic.
inline constexpr int32_t kMaxRasterExtent = 1 << 20;

// A usable frame: pixels, a size of 1 .. kMaxRasterExtent each way and rows
// at least a pixel row apart.
inline bool IsUsable(const RasterTarget& target) {
  if (target.bits == nullptr || target.width < 1 || target.height < 1) return false;
  if (target.width > kMaxRasterExtent || target.height > kMaxRasterExtent) return false;
  const int64_t rowBytes = static_cast<int64_t>(target.width) * 4;
  const int64_t stride = target.stride < 0 ? -static_cast<int64_t>(target.stride) : target.stride;
  return stride >= rowBytes;
}

inline uint8_t* RowAddress(const RasterTarget& target, int32_t y) {
  return target.bits + static_cast<std::ptrdiff_t>(y) * target.stride;
}

}  // namespace motes::raster
