/*
 * Checks each stroke, works out its cost in pixels, pays for it and only then hands it to the
 * vector painter. Begin must run first in each frame, because it sets the frame buffer, blend,
 * opacity, vertical scale and budget that the strokes share. A stroke that is invisible, outside
 * the frame or beyond the budget returns before the painter is touched, and one that was handed
 * over is counted in the budget.
 */
#include "effects/stroke_drawing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/sprite_budget.h"
#include "raster/raster_target.h"
#include "raster/rgba8.h"
#include "raster/vector_painter.h"

namespace motes {

StrokeDrawing::StrokeDrawing() = default;
// Defined here because the header only declares VectorPainter, and deleting it through the
// unique_ptr needs the complete type.
StrokeDrawing::~StrokeDrawing() = default;
// Nothing is taken from the source, so the copy has no frame and cannot draw until its own Begin.
StrokeDrawing::StrokeDrawing(const StrokeDrawing&) {}

void StrokeDrawing::Begin(HostServices* host, bool additive, SpriteBudget* budget) {
  // Cleared before the host is asked, so that a null host leaves CanDraw false instead of the
  // previous frame's buffer in use.
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  budget_ = budget;
  if (host == nullptr) return;
  host->GetFrameBuffer(&bits_, &width_, &height_, &stride_);
  blend_ = BlendFor(additive, host->GetRenderMode());
  opacity_ = host->GetOpacity();
  // Reset first, so an unusable size or factor gives square pixels and not the last frame's scale.
  verticalScale_ = 1.0;
  if (width_ > 0 && height_ > 0) {
    // A factor of 1.5 on a 720 by 480 frame gives 1.5 × 480 ÷ 720 = 1, square pixels.
    const double scale = static_cast<double>(host->GetScaleFactor(kSpriteAspectFactor)) * height_ / width_;
    if (scale >= raster::kMinPixelAspect && scale <= raster::kMaxPixelAspect) verticalScale_ = scale;
  }
}

bool StrokeDrawing::CanDraw() const { return bits_ != nullptr && width_ > 0 && height_ > 0; }

raster::RasterTarget StrokeDrawing::Target(uint8_t alpha) const {
  raster::RasterTarget target;
  target.bits = bits_;
  target.width = width_;
  target.height = height_;
  target.stride = stride_;
  target.blend = blend_;
  target.alpha = alpha;
  target.pixelAspect = verticalScale_;
  return target;
}

raster::VectorPainter* StrokeDrawing::Painter() {
  if (painter_ == nullptr) painter_.reset(new raster::VectorPainter());
  return painter_.get();
}

int64_t StrokeDrawing::BoxPixels(float left, float top, float right, float bottom) const {
  // Written so that NaN gives nothing.
  const double l = std::max(static_cast<double>(left), 0.0);
  const double t = std::max(static_cast<double>(top), 0.0);
  const double r = std::min(static_cast<double>(right), static_cast<double>(width_));
  const double b = std::min(static_cast<double>(bottom), static_cast<double>(height_));
  if (!(r > l && b > t)) return 0;
  // The extra pixel covers a box that starts partway into one: 0.9 to 2.1 is 1.2 wide yet touches
  // pixels 0, 1 and 2, and ceil(1.2) + 1 is 3.
  return static_cast<int64_t>(std::ceil(r - l) + 1.0) * static_cast<int64_t>(std::ceil(b - t) + 1.0);
}

int64_t StrokeDrawing::SegmentPixels(Point2 a, Point2 b, float reach) const {
  // The reach is in display units, so it is stretched downwards only; at scale 2 a reach of 5
  // spans 5 pixels across and 10 down.
  const auto down = static_cast<float>(reach * verticalScale_);
  return BoxPixels(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - down, std::max(a.x, b.x) + reach,
                   std::max(a.y, b.y) + down);
}

bool StrokeDrawing::Pay(int64_t pixels) {
  // A stroke wholly outside the frame costs nothing and draws nothing.
  if (pixels <= 0) return false;
  return budget_ == nullptr || budget_->Pay(pixels);
}

void StrokeDrawing::Strip(const StrokeVertex* vertices, int32_t count, float feather, uint8_t alpha) {
  if (!CanDraw() || count < 2 || alpha == 0) return;
  // A negative, infinite or NaN feather becomes a hard edge, and the cost and the painter both use
  // this same value.
  const float soft = std::isfinite(feather) && feather > 0.0f ? feather : 0.0f;
  int64_t cost = 0;
  for (int32_t i = 1; i < count; ++i) {
    const StrokeVertex& a = vertices[i - 1];
    const StrokeVertex& b = vertices[i];
    // The wider end sets the reach for the whole segment. Neighbouring boxes overlap at the joints
    // and are counted twice, which keeps the sum an upper bound.
    cost += SegmentPixels(a.position, b.position, std::max(a.width, b.width) / 2.0f + soft);
  }
  // The whole strip is paid for at once, so it is never cut off partway when the budget runs out.
  if (!Pay(cost)) return;
  // Out of memory, the painter draws nothing and says so; the frame goes on.
  Painter()->DrawStrip(Target(alpha), vertices, count, soft);
  if (budget_ != nullptr) budget_->CountDrawn();
}

void StrokeDrawing::Streak(Point2 head, Point2 tail, float headWidth, float tailWidth, const uint8_t headColor[4],
                           const uint8_t tailColor[4], float feather, uint8_t alpha) {
  if (!CanDraw() || alpha == 0) return;
  const float soft = std::isfinite(feather) && feather > 0.0f ? feather : 0.0f;
  if (!Pay(SegmentPixels(head, tail, std::max(headWidth, tailWidth) / 2.0f + soft))) return;
  Painter()->DrawStreak(Target(alpha), head, tail, headWidth, std::max(tailWidth, 0.0f),
                        raster::Rgba8::FromBytes(headColor), raster::Rgba8::FromBytes(tailColor), soft);
  if (budget_ != nullptr) budget_->CountDrawn();
}

void StrokeDrawing::Glow(Point2 centre, float coreRadius, float haloRadius, float falloff, const uint8_t colour[4],
                         uint8_t alpha) {
  // A colour with zero alpha would show nothing, so it leaves before spending any budget.
  if (!CanDraw() || alpha == 0 || colour[3] == 0) return;
  // The painter draws the larger of the two radii.
  if (!Pay(SegmentPixels(centre, centre, std::max(coreRadius, haloRadius)))) return;
  Painter()->DrawGlow(Target(alpha), centre, coreRadius, haloRadius, falloff, raster::Rgba8::FromBytes(colour));
  if (budget_ != nullptr) budget_->CountDrawn();
}

void StrokeDrawing::Disc(Point2 centre, float radius, const uint8_t colour[4], float feather, uint8_t alpha) {
  if (!CanDraw() || alpha == 0 || colour[3] == 0) return;
  const float soft = std::isfinite(feather) && feather > 0.0f ? feather : 0.0f;
  // Both ends are the centre, so the box is a square round it: radius 5 without feather, well
  // inside the frame at scale 1, costs 11 × 11 = 121 pixels.
  if (!Pay(SegmentPixels(centre, centre, radius + soft))) return;
  Painter()->FillDisc(Target(alpha), centre, radius, raster::Rgba8::FromBytes(colour), soft);
  if (budget_ != nullptr) budget_->CountDrawn();
}

void StrokeDrawing::Rays(Point2 centre, int32_t rays, float length, float width, float angleDegrees,
                         const uint8_t centreColour[4], const uint8_t tipColour[4], float feather, uint8_t alpha) {
  if (!CanDraw() || alpha == 0 || rays < 1) return;
  const float soft = std::isfinite(feather) && feather > 0.0f ? feather : 0.0f;
  // Half the width counts when the spikes are short and thick: length 2 and width 10 reach 5. The
  // cost is one box round them all, however many rays there are.
  if (!Pay(SegmentPixels(centre, centre, std::max(length, width / 2.0f) + soft))) return;
  Painter()->DrawRays(Target(alpha), centre, rays, length, width, angleDegrees, raster::Rgba8::FromBytes(centreColour),
                      raster::Rgba8::FromBytes(tipColour), soft);
  if (budget_ != nullptr) budget_->CountDrawn();
}

}  // namespace motes
