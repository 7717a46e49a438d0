/*
 * Turns a spark's head and the points behind it into a polyline of exact length, which can then be
 * sampled by distance or tested for straightness. Trace refills the vertices, their running
 * distances, the bounce flag and the vertical scale, and the queries read what the last Trace
 * left. Distances are measured in display units while the vertices stay in pixels, so each length
 * calculation divides y by the scale.
 */
#include "effects/streak_path.h"

#include <algorithm>
#include <cmath>

namespace motes {

double StreakPath::Span(Point2 a, Point2 b) const {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = (static_cast<double>(b.y) - a.y) / yScale_;
  return std::sqrt(dx * dx + dy * dy);
}

void StreakPath::Add(Point2 p, double distance) {
  points_[static_cast<std::size_t>(count_)] = p;
  distances_[static_cast<std::size_t>(count_)] = distance;
  ++count_;
}

void StreakPath::Trace(Point2 head, const Point2* behind, int32_t count, int32_t bounces, Point2 motion, double length,
                       double yScale) {
  yScale_ = yScale;
  count_ = 0;
  bounced_ = false;
  Add(head, 0.0);
  // The head, at most four points behind it and one end point fill the six array slots, which is
  // why Add needs no bounds check.
  count = std::clamp(count, 0, kMaxBehind);
  double travelled = 0.0;
  Point2 last = head;
  for (int32_t i = 0; i < count; ++i) {
    const Point2 next = behind[i];
    const double piece = Span(last, next);
    // A point at the last one's place adds nothing (and has no direction).
    if (!(piece > 0.0)) continue;
    if (travelled + piece >= length) {
      // Cuts the piece where the length runs out: with 6 travelled, a piece of 8 and a length of
      // 10, t is 0.5. Returning here leaves behind[i] unmarked even if it is a bounce, since the
      // line does not go past it.
      const double t = (length - travelled) / piece;
      Add(Point2(static_cast<float>(last.x + (static_cast<double>(next.x) - last.x) * t),
                 static_cast<float>(last.y + (static_cast<double>(next.y) - last.y) * t)),
          length);
      return;
    }
    travelled += piece;
    Add(next, travelled);
    if ((bounces >> i & 1) != 0) bounced_ = true;
    last = next;
  }
  // On beyond the oldest point, the way the spark came into it.
  double dx, dy;
  if (count_ >= 2) {
    const Point2 a = points_[static_cast<std::size_t>(count_ - 2)];
    dx = static_cast<double>(last.x) - a.x;
    dy = static_cast<double>(last.y) - a.y;
  } else {
    dx = -static_cast<double>(motion.x);
    dy = -static_cast<double>(motion.y);
  }
  // dx and dy stay in pixels and only the span is in display units. With yScale 2 and a step of
  // (0, 4) the span is 2, so 6 units still to go give a factor of 3 and move the end 12 pixels
  // down.
  const double span = std::sqrt(dx * dx + (dy / yScale_) * (dy / yScale_));
  // With no direction to follow, the line keeps the vertices it has and may end short of the
  // length; a lone head gives Length() 0.
  if (!(span > 0.0) || !std::isfinite(span)) return;
  const double rest = (length - travelled) / span;
  Add(Point2(static_cast<float>(last.x + dx * rest), static_cast<float>(last.y + dy * rest)), length);
}

Point2 StreakPath::PointAt(double distance) const {
  if (count_ == 0) return Point2();
  for (int32_t i = 1; i < count_; ++i) {
    const double d1 = distances_[static_cast<std::size_t>(i)];
    // The last piece also takes distances past the end, and the clamp below then holds them to the
    // end point.
    if (distance > d1 && i + 1 < count_) continue;
    const double d0 = distances_[static_cast<std::size_t>(i - 1)];
    const Point2 a = points_[static_cast<std::size_t>(i - 1)];
    const Point2 b = points_[static_cast<std::size_t>(i)];
    const double t = d1 > d0 ? std::clamp((distance - d0) / (d1 - d0), 0.0, 1.0) : 0.0;
    return Point2(static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t),
                  static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t));
  }
  return points_[0];
}

bool StreakPath::Straight(double tolerance) const {
  if (count_ <= 2) return true;
  const Point2 a = points_[0];
  const Point2 b = points_[static_cast<std::size_t>(count_ - 1)];
  const double ux = static_cast<double>(b.x) - a.x;
  const double uy = (static_cast<double>(b.y) - a.y) / yScale_;
  const double chord = std::sqrt(ux * ux + uy * uy);
  for (int32_t i = 1; i + 1 < count_; ++i) {
    const Point2 p = points_[static_cast<std::size_t>(i)];
    const double px = static_cast<double>(p.x) - a.x;
    const double py = (static_cast<double>(p.y) - a.y) / yScale_;
    // Off the chord's line, or (a path that turns back) beyond its ends.
    const double off = chord > 0.0 ? std::fabs(px * uy - py * ux) / chord : std::sqrt(px * px + py * py);
    // A path from (0, 0) to (10, 0) and back to (4, 0) has off 0 everywhere, but its middle vertex
    // lies 10 along a chord of 4 and so fails the test.
    const double along = chord > 0.0 ? (px * ux + py * uy) / chord : 0.0;
    if (!(off <= tolerance) || along < -tolerance || along > chord + tolerance) return false;
  }
  return true;
}

}  // namespace motes
