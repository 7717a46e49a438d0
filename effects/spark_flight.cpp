#include "effects/spark_flight.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_constants.h"
#include "imaging/edge_filter.h"
#include "imaging/edge_map.h"
#include "model/numeric.h"

namespace motes {
namespace {

namespace ec = effect_constants;

bool Finite(const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The pixel index of frame coordinate v on an axis of n pixels: inside the
// frame as the edge map finds it (EdgeMap::CellOf), outside it the pixels
// go on past the map's ends (-1 left of the first).
int32_t Index(float v, int32_t n) {
  if (v >= 0.0f && v < 1.0f) {
    const int32_t i = TruncateToInt32(static_cast<float>(n) * v);
    return i >= n ? n - 1 : i;
  }
  return TruncateToInt32(std::floor(static_cast<double>(n) * static_cast<double>(v)));
}

}  // namespace

void FlightPath::Push(Point2 p, bool bounce) {
  const int32_t n = Held();
  if (n > 0 && points[0] == p) {
    if (bounce) bounces |= 1;
    return;
  }
  for (int32_t i = n < kPoints ? n : kPoints - 1; i > 0; --i) points[i] = points[i - 1];
  points[0] = p;
  held = n < kPoints ? n + 1 : kPoints;
  bounces = ((bounces << 1) | (bounce ? 1 : 0)) & ((1 << kPoints) - 1);
}

SparkFlight::SparkFlight(const Bitmap* edges, bool floor, float restitution)
    : edges_(edges), floor_(floor), restitution_(restitution) {
  if (edges_ != nullptr && edges_->GetBits() != nullptr && edges_->GetWidth() > 0 && edges_->GetHeight() > 0) {
    width_ = edges_->GetWidth();
    height_ = edges_->GetHeight();
    lastColumn_ = EdgeLastScannedColumn(width_);
    firstRow_ = EdgeStartRow(height_);
    lastRow_ = EdgeLastScannedRow(height_);
  } else {
    edges_ = nullptr;
  }
}

int32_t SparkFlight::Column(float x) const { return Index(x, width_); }
int32_t SparkFlight::Row(float y) const { return Index(y, height_); }

bool SparkFlight::IsEdgePixel(int32_t column, int32_t row) const {
  if (column < 0 || column >= width_ || row < 0 || row >= height_) return false;
  if (EdgeMap::IsEdgeCell(*edges_, column, row)) return true;
  // The filter decides no pixel in the frame's first column, its last
  // columns and its last rows (its window would reach past the frame), and
  // leaves them black; there the spark meets the nearest pixel it decided,
  // so a ledge or a wall that runs out of the frame holds up to its border.
  // The band above the start row is black by choice and stays free.
  if (row < firstRow_ || lastColumn_ < 1 || lastRow_ < firstRow_) return false;
  const int32_t c = std::clamp(column, 1, lastColumn_);
  const int32_t r = std::min(row, lastRow_);
  return (c != column || r != row) && EdgeMap::IsEdgeCell(*edges_, c, r);
}

int32_t SparkFlight::Step(Point2& position, Point2& velocity, FlightPath* path) const {
  if (!Finite(position) || !Finite(velocity)) {
    position += velocity;
    return 0;
  }
  int32_t bounces = 0;
  // The part of this step's motion still to fly.
  float remaining = 1.0f;
  while (remaining > 0.0f) {
    const Point2 motion = velocity * remaining;
    // Pieces of at most half a pixel each way; the floor alone needs none.
    int32_t pieces = 1;
    if (edges_ != nullptr) {
      const double cells = std::max(std::fabs(static_cast<double>(motion.x)) * width_,
                                    std::fabs(static_cast<double>(motion.y)) * height_);
      pieces = static_cast<int32_t>(std::min(std::ceil(cells * 2.0), static_cast<double>(ec::kMaxSparkSubsteps)));
      pieces = std::max(pieces, 1);
    }
    const Point2 piece = motion * (1.0f / static_cast<float>(pieces));
    bool bounced = false;
    for (int32_t i = 0; i < pieces && !bounced; ++i) {
      Point2 next = position;
      next += piece;
      // The floor: reached within this piece while moving down.
      if (floor_ && piece.y > 0.0f && position.y <= 1.0f && next.y > 1.0f) {
        const float t = (1.0f - position.y) / piece.y;
        position.x += piece.x * t;
        position.y = 1.0f;
        velocity.y = -restitution_ * velocity.y;
        remaining *= 1.0f - (static_cast<float>(i) + t) / static_cast<float>(pieces);
        bounced = true;
        break;
      }
      if (edges_ != nullptr) {
        const int32_t c0 = Column(position.x), r0 = Row(position.y);
        const int32_t c1 = Column(next.x), r1 = Row(next.y);
        if ((c0 != c1 || r0 != r1) && !IsEdgePixel(c0, r0)) {
          bool flipX = false;
          bool flipY = false;
          if (c0 != c1 && r0 != r1) {
            // Diagonal: the two pixels beside the move close the corner.
            const bool sideX = IsEdgePixel(c1, r0);
            const bool sideY = IsEdgePixel(c0, r1);
            if (sideX || sideY) {
              flipX = sideX;
              flipY = sideY;
            } else if (IsEdgePixel(c1, r1)) {
              flipX = flipY = true;
            }
          } else if (IsEdgePixel(c1, r1)) {
            flipX = c0 != c1;
            flipY = r0 != r1;
          }
          if (flipX || flipY) {
            // The spark stays where it was, on the free side of the edge.
            if (flipX) velocity.x = -restitution_ * velocity.x;
            if (flipY) velocity.y = -restitution_ * velocity.y;
            remaining *= 1.0f - static_cast<float>(i) / static_cast<float>(pieces);
            bounced = true;
            break;
          }
        }
      }
      position = next;
    }
    if (!bounced) break;
    if (path != nullptr) path->Push(position, true);
    if (++bounces >= ec::kMaxSparkBouncesPerStep) break;
  }
  return bounces;
}

}  // namespace motes
