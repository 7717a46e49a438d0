// Drawing the particles of the vector-drawn effects (trails, sparks, the
// glows and rays of flares, smoke's built-in puff) into the host's frame:
// anti-aliased strips, streaks, radial glows and star rays through the
// vector painter, composited with the blend codes of the sprites (the additive
// flag and the render mode), faded by an alpha byte per particle and paid
// for from the effect's per-frame budget like sprites (a stroke costs the
// pixels of its segments' boxes within the frame, an upper bound of what
// the painter touches). One per effect, reused by every particle of a
// frame, so that a steady population allocates nothing.
//
// Widths, radii and lengths are display units: pixels across, and pixels
// down ÷ the host's vertical scale (the pixel aspect, as the sprites take it
// from the host's sprite aspect factor), so that a look drawn on a display
// whose pixels are not square is as round and as even as on square ones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/point2.h"
#include "motes/host_services.h"
#include "raster/strip_vertex.h"

namespace motes {

namespace raster {
class VectorPainter;
struct RasterTarget;
}  // namespace raster
class SpriteBudget;

// One vertex of a strip, in pixels: position, full width, straight colour.
using StrokeVertex = raster::StripVertex;

// A colour byte times a factor (a track's channel ÷ 255, a brightness),
// rounded and held to a byte; NaN gives 0.
inline uint8_t ScaledChannel(float channel, float factor) {
  const float v = channel * factor + 0.5f;
  if (v >= 255.0f) return 255;
  return v >= 0.0f ? static_cast<uint8_t>(v) : uint8_t{0};
}

class StrokeDrawing {
 public:
  StrokeDrawing();
  ~StrokeDrawing();
  // A copy (an effect's clone) starts with a painter of its own.
  StrokeDrawing(const StrokeDrawing& other);
  StrokeDrawing& operator=(const StrokeDrawing&) = delete;

  // The frame of one update: the host's frame buffer, render mode and
  // opacity, and the budget the strokes of the frame pay from (null: no
  // budget). Until the next Begin the strokes go there.
  void Begin(HostServices* host, bool additive, SpriteBudget* budget);
  int32_t FrameWidth() const { return width_; }
  int32_t FrameHeight() const { return height_; }
  // The layer's opacity (256 opaque), for the particles' fades.
  int32_t Opacity() const { return opacity_; }
  // Pixels down that show as long as one pixel across (the pixel aspect):
  // the host's sprite aspect factor (GetScaleFactor(1), frame heights per
  // frame width of a square image) × height ÷ width, held to the painter's
  // range; 1 when the host's factor is not usable.
  double VerticalScale() const { return verticalScale_; }
  // Whether there is a frame to draw into.
  bool CanDraw() const;

  // A strip through `count` vertices, round joins and caps, with soft
  // edges `feather` pixels wide; everything scaled by `alpha`.
  void Strip(const StrokeVertex* vertices, int32_t count, float feather, uint8_t alpha);
  // A streak from `head` to `tail` (pixels) tapering from one width to the
  // other, coloured from one colour (straight red, green, blue, alpha) to
  // the other.
  void Streak(Point2 head, Point2 tail, float headWidth, float tailWidth, const uint8_t headColor[4],
              const uint8_t tailColor[4], float feather, uint8_t alpha);

  // A radial glow (full colour out to `coreRadius` pixels, then falling as
  // (1 − x)^falloff to nothing at `haloRadius`) of a colour (straight red,
  // green, blue, alpha), scaled by `alpha`.
  void Glow(Point2 centre, float coreRadius, float haloRadius, float falloff, const uint8_t colour[4], uint8_t alpha);
  // A disc of `radius` pixels with soft edges `feather` pixels wide.
  void Disc(Point2 centre, float radius, const uint8_t colour[4], float feather, uint8_t alpha);
  // `rays` spikes `length` pixels long and `width` wide at the centre, the
  // first at `angleDegrees` (clockwise from +x) and the others evenly round,
  // coloured from the centre colour to the tip colour.
  void Rays(Point2 centre, int32_t rays, float length, float width, float angleDegrees, const uint8_t centreColour[4],
            const uint8_t tipColour[4], float feather, uint8_t alpha);

  // Room for the vertices of one particle's strip, reused.
  std::vector<StrokeVertex>& Scratch() { return scratch_; }

 private:
  // Made on the first stroke.
  raster::VectorPainter* Painter();
  raster::RasterTarget Target(uint8_t alpha) const;
  // Pays for a stroke whose pieces have these boxes (pixels, each grown by
  // its half width and the feather); false when the budget cannot.
  bool Pay(int64_t pixels);
  int64_t BoxPixels(float left, float top, float right, float bottom) const;
  // The pixels of the box round the segment from a to b grown by `reach`
  // display units (across, and × the vertical scale down).
  int64_t SegmentPixels(Point2 a, Point2 b, float reach) const;

  std::unique_ptr<raster::VectorPainter> painter_;
  uint8_t* bits_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  int32_t blend_ = 0;
  int32_t opacity_ = 256;
  double verticalScale_ = 1.0;
  SpriteBudget* budget_ = nullptr;
  std::vector<StrokeVertex> scratch_;
};

}  // namespace motes
