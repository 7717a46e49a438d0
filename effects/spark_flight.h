// One step of a spark's flight: along its velocity through the obstacles of
// its effect, bouncing off the bottom of the frame and off the edge pixels
// of the edge map, without ever passing through either. The step is cut
// into pieces of at most half an edge-map pixel each way, and every pixel a
// piece enters is looked at (with the two beside a diagonal move), so that
// a one-pixel ledge stops a spark however fast it flies (up to
// kMaxSparkSubsteps pieces a step). In the pixels at the frame's sides and
// bottom that the filter leaves undecided, the nearest decided pixel
// counts. A spark that starts a step on an edge pixel (it was born inside
// one, or the map changed under it) flies freely until it has left the
// edge.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "model/point2.h"

namespace motes {

// The last points a spark's path turned or stepped through, newest first,
// in frame units: where each of its last steps began and where it bounced.
// Between two neighbours the spark flew straight (a step's motion is one
// velocity until it bounces), so a streak drawn back along them follows
// the path the flight tested and never crosses an obstacle.
struct FlightPath {
  static constexpr int32_t kPoints = 4;
  Point2 points[kPoints];
  // How many of points[] are set: 0 .. kPoints (anything else reads as 0).
  int32_t held = 0;
  // Bit i: points[i] is where the spark bounced (not where a step began).
  int32_t bounces = 0;

  int32_t Held() const { return held >= 0 && held <= kPoints ? held : 0; }
  bool IsBounce(int32_t i) const { return (bounces >> i & 1) != 0; }
  // `p` as the newest point; the oldest goes when all are set. A point at
  // the newest one's place is not kept twice (a bounce there marks it).
  void Push(Point2 p, bool bounce = false);
};

class SparkFlight {
 public:
  // `edges`: the edge map image, or null (or without pixels) for none.
  // `floor`: the bottom of the frame (y = 1) is an obstacle. A bounce keeps
  // `restitution` of the speed across the obstacle; the speed along it is
  // kept.
  SparkFlight(const Bitmap* edges, bool floor, float restitution);

  // Moves by one step of `velocity` (frame units), changing it at every
  // bounce (at most kMaxSparkBouncesPerStep a step; after the last the
  // spark stays put for the rest of the step). The number of bounces.
  // Positions or velocities that are not finite fly without obstacles.
  // `path` (when given) gets every point the spark bounced at.
  int32_t Step(Point2& position, Point2& velocity, FlightPath* path = nullptr) const;

 private:
  bool IsEdgePixel(int32_t column, int32_t row) const;
  int32_t Column(float x) const;
  int32_t Row(float y) const;

  const Bitmap* edges_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  // The last column, the first and the last row the edge filter decides
  // (EdgeLastScannedColumn, EdgeStartRow, EdgeLastScannedRow).
  int32_t lastColumn_ = 0;
  int32_t firstRow_ = 0;
  int32_t lastRow_ = -1;
  bool floor_;
  float restitution_;
};

}  // namespace motes
