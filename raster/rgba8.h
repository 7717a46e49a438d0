// A straight (not premultiplied) colour in the byte order the particle
// records keep: red, green, blue, alpha.
#pragma once

#include <cstdint>

namespace motes::raster {

struct Rgba8 {
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;

  // From a record's colour bytes (red, green, blue, alpha).
  static Rgba8 FromBytes(const uint8_t rgba[4]) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }
  friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

}  // namespace motes::raster
