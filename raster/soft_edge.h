// Per-pixel rules shared by the shapes: the soft edge and premultiplied
// colour ramps.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace motes::raster {

// Soft-edge width in pixels from a caller's feather; 0 (the hard
// anti-aliased edge) below one pixel or when not finite.
inline double SoftEdgeWidth(float feather) {
  return std::isfinite(feather) && feather >= 1.0f ? static_cast<double>(feather) : 0.0;
}

// Coverage scaled by a soft edge `feather` pixels wide, centred on the
// boundary, for a pixel `inside` pixels within the boundary.
inline uint8_t SoftEdgeMask(uint8_t coverage, double inside, double feather) {
  if (feather <= 0.0) return coverage;
  const double ramp = std::clamp((inside + feather / 2.0) / feather, 0.0, 1.0);
  return static_cast<uint8_t>(coverage * ramp + 0.5);
}

// Premultiplied colours interpolated at t in [0, 1], rounded; each colour
// byte stays within the alpha byte.
inline void LerpPremultiplied(const uint8_t a[4], const uint8_t b[4], double t, uint8_t out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(a[c] + (b[c] - a[c]) * t + 0.5);
}

}  // namespace motes::raster
