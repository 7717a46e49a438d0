// The centre line of a trail drawn as a smooth curve through its samples
// (where its particle was at each step, head first) rather than straight
// segments between them: a centripetal Catmull-Rom spline, which passes
// every sample, never loops or cusps inside a segment, and follows sharp
// turns without overshooting far. Each segment is cut into as many pieces
// as its bend needs: the pieces' chords stay within kTrailCurveTolerance of
// the curve (at most kMaxTrailCurvePieces pieces a segment), so a straight
// trail keeps its vertices and a fast arc shows no corners.
//
// The curve is made round on the display (distances measured with y ÷ the
// vertical scale). Only additions, multiplications, divisions and square
// roots: both builds compute the same bits.
#pragma once

#include <cstdint>
#include <vector>

#include "model/point2.h"

namespace motes {

class TrailCurve {
 public:
  // Display pixels a piece's chord may stray from the curve.
  static constexpr double kTolerance = 0.125;
  static constexpr int32_t kMaxPieces = 16;

  // Through `count` samples (pixels); `yScale` > 0. Out of memory the curve
  // is the samples alone (Count() == count, whole places).
  void Trace(const Point2* samples, int32_t count, double yScale);

  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  // Point i of the curve (pixels), and where it lies among the samples:
  // sample k at k, a point a third of the way from sample k to k + 1 at
  // k + 1/3.
  Point2 At(int32_t i) const { return points_[static_cast<std::size_t>(i)]; }
  float Place(int32_t i) const { return places_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<Point2> points_;
  std::vector<float> places_;
};

}  // namespace motes
