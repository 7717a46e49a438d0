// The picture every frame starts from: the scene's colour with the
// background image, if any, stretched over the whole frame and composited
// on top (bilinear, straight alpha). Built once, copied into each frame.
#pragma once

#include <cstdint>

#include "model/bitmap.h"

namespace motes::host {

class Background {
 public:
  // False when the frame size is unusable.
  bool Build(int32_t width, int32_t height, const uint8_t rgba[4], const Bitmap& image);
  // Copies the background into the frame (same size as built).
  void Fill(Bitmap& frame) const;
  const Bitmap& Picture() const { return picture_; }

 private:
  Bitmap picture_;
};

}  // namespace motes::host
