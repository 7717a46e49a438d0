// One step of a spark's flight: along its velocity through the obstacles of
// its effect, bouncing off the bottom of the frame and off the edge pixels
// of the edge map, without ever passing through either. The step is cut
// into pieces of at most half an edge-map pixel each way, and every pixel a
// piece enters is looked at (with the two beside a diagonal move), so that
// a one-pixel ledge stops a spark however fast it flies (up to
// kMaxSparkSubsteps pieces a step). A spark that starts a step on an edge
// pixel (it was born inside one, or the map changed under it) flies freely
// until it has left the edge.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "model/point2.h"

namespace motes {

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
  int32_t Step(Point2& position, Point2& velocity) const;

 private:
  bool IsEdgePixel(int32_t column, int32_t row) const;
  int32_t Column(float x) const;
  int32_t Row(float y) const;

  const Bitmap* edges_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool floor_;
  float restitution_;
};

}  // namespace motes
