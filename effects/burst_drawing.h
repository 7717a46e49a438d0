// What a burst draws besides its children's own drawing, added to the
// picture as light: the flash where a particle burst (a glow that swells
// and fades over a quarter of a second), and the glow round every child
// (burstGlow). One per effect, started at every drawn update.
#pragma once

#include <cstdint>

#include "effects/stroke_drawing.h"
#include "model/point2.h"
#include "motes/host_services.h"

namespace motes {

class SpriteBudget;

class BurstDrawing {
 public:
  // The frame of one update (the effect's sprite budget pays).
  void Begin(HostServices* host, SpriteBudget* budget);
  // The flash at `position` (frame units) of radius `radius` (frame widths),
  // `age` of `lifetime` steps old, in `colour` (straight red, green, blue,
  // alpha).
  void Flash(Point2 position, float radius, const uint8_t colour[4], int32_t age, int32_t lifetime);
  // The glow round a child of `size` (frame widths across) reaching
  // `radius` (frame widths), faded like the child.
  void Glow(Point2 position, float size, float radius, const uint8_t colour[4], int32_t age, int32_t lifetime);

 private:
  HostServices* host_ = nullptr;
  StrokeDrawing strokes_;
};

}  // namespace motes
