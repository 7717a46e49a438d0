// Drawing one particle as a sprite into the host's frame: smoothing from the
// render mode, size cap, anchor, resample, tint and dark-pixel walk, blend
// code, fade in and out with opacity, plain or transformed blit.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "model/host_services.h"
#include "model/point2.h"

namespace motes {

struct SpriteDrawing {
  // The chosen image; nothing is drawn when it has no pixels.
  Bitmap* image = nullptr;
  // Gets the same smoothing as the image (ParticleEffect only); may be null.
  Bitmap* secondImage = nullptr;
  Point2 position;
  float size = 0.0f;
  float angle = 0.0f;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t lifetime = 0;
  int32_t age = 0;
  // Fade length before the cap (each particle type computes its own).
  float fadeLength = 0.0f;
  bool centered = false;
  bool additive = false;
  // Draw transformed even without an angle or a scale (a spinning Particle).
  bool forceTransformed = false;
  // The frame buffer when the caller asked for it already; otherwise the
  // drawing asks the host.
  bool haveFrame = false;
  uint8_t* frameBits = nullptr;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int32_t frameStride = 0;
};

void DrawSprite(HostServices* host, const SpriteDrawing& drawing);

}  // namespace motes
