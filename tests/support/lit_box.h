// The box of the pixels drawn into a black frame (any colour byte above 0),
// for the tests that measure a look's extent.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/bitmap.h"

namespace motes::testing {

struct LitBox {
  int32_t width = 0;
  int32_t height = 0;
};

inline LitBox LitBoxOf(const Bitmap& frame) {
  int32_t left = frame.GetWidth(), right = -1, top = frame.GetHeight(), bottom = -1;
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      const uint8_t* p = frame.PixelAddress(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? LitBox{} : LitBox{right - left + 1, bottom - top + 1};
}

}  // namespace motes::testing
