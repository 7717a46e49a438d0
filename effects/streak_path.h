// The centre line of a spark's streak: from its head back along the path
// it flew (the points of its FlightPath, newest first) for the streak's
// length, and straight on beyond the oldest point along the last piece's
// direction (or back along the motion when no point is known, as at
// birth). A streak traced this way turns where the spark bounced instead
// of reaching back through the obstacle along its new direction.
//
// Lengths are in display units: pixels across, and pixels down ÷ the
// vertical scale (the pixel aspect, 1 for square pixels), so that a streak
// is as long on screen whichever way it points. Positions are pixels.
#pragma once

#include <array>
#include <cstdint>

#include "model/point2.h"

namespace motes {

class StreakPath {
 public:
  // Points behind the head, at most.
  static constexpr int32_t kMaxBehind = 4;

  // The line from `head` back over `length` (> 0, finite) along `behind`
  // (`count` points, newest first, neighbours apart or merged), then along
  // the last piece's direction; along −`motion` (pixels, not zero) when
  // `count` is 0. `yScale` > 0. Bit i of `bounces` marks behind[i] as a
  // point where the spark bounced.
  void Trace(Point2 head, const Point2* behind, int32_t count, int32_t bounces, Point2 motion, double length,
             double yScale);
  // Whether the line turns at a bounce point (not only bends with the
  // path's curve between steps).
  bool Bounced() const { return bounced_; }

  // The line's vertices, head first, and each one's distance from the head
  // along the line (the first 0, the last the length).
  int32_t Count() const { return count_; }
  Point2 At(int32_t i) const { return points_[static_cast<std::size_t>(i)]; }
  double Distance(int32_t i) const { return distances_[static_cast<std::size_t>(i)]; }
  double Length() const { return count_ > 0 ? distances_[static_cast<std::size_t>(count_ - 1)] : 0.0; }
  // The point `distance` from the head along the line (held to it).
  Point2 PointAt(double distance) const;
  // Whether every vertex lies within `tolerance` display units of the
  // chord from the head to the end: the line drawn as that chord differs
  // from it by less than that.
  bool Straight(double tolerance) const;

 private:
  // Display units between two points.
  double Span(Point2 a, Point2 b) const;
  void Add(Point2 p, double distance);

  std::array<Point2, kMaxBehind + 2> points_{};
  std::array<double, kMaxBehind + 2> distances_{};
  int32_t count_ = 0;
  double yScale_ = 1.0;
  bool bounced_ = false;
};

}  // namespace motes
