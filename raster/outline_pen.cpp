#include "raster/outline_pen.h"

#include <algorithm>
#include <cmath>

#include "raster/raster_math.h"

namespace motes::raster {

namespace {

// Arcs up to this radius are flattened in equal steps (at most about 2300
// per turn); larger ones (only ever met with absurd sizes) by bisection that
// stays coarse away from the clip.
constexpr double kStepRadius = 16384.0;
// Deepest bisection: angles below 2^-60 of a turn mean nothing in double.
constexpr int32_t kMaxDepth = 60;

// An angle a chord of a circle of `radius` may span: 2 acos(1 - x) for x =
// tolerance / radius, whose series sqrt(2x) (1 + x/12 + 3x^2/160 + ...) has
// only positive terms, so that the first two never overstate it. At most a
// quarter turn.
double StepAngle(double radius) {
  const double x = kArcTolerance / radius;
  if (!(x < 0.07)) return kPi / 4.0;
  return std::min(kPi / 4.0, 2.0 * std::sqrt(2.0 * x) * (1.0 + x / 12.0));
}

}  // namespace

void OutlinePen::Arc(double cx, double cy, double radius, double fromX, double fromY, double span) {
  if (rasterizer_ == nullptr) return;
  if (!(radius > 0.0) || span == 0.0 || !std::isfinite(span)) {
    To(cx + std::max(0.0, radius) * fromX, cy + std::max(0.0, radius) * fromY);
    return;
  }
  if (radius <= kStepRadius) {
    if (radius != stepRadius_) {
      stepRadius_ = radius;
      stepAngle_ = StepAngle(radius * stretch_);
    }
    const int32_t steps = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(std::fabs(span) / stepAngle_)));
    const double step = span / steps;
    double halfSine, halfCosine;
    SinCos(step / 2.0, &halfSine, &halfCosine);
    const double sine = 2.0 * halfSine * halfCosine;
    const double cosine = 1.0 - 2.0 * halfSine * halfSine;
    // Vertices half a chord's sagitta outside the circle, but for the two
    // ends, which stay on it where they meet a straight side.
    const double balanced = radius + radius * (1.0 - halfCosine) / 2.0;
    double vx = fromX, vy = fromY;
    for (int32_t k = 0; k <= steps; ++k) {
      const double r = k == 0 || k == steps ? radius : balanced;
      To(cx + r * vx, cy + r * vy);
      const double nextX = vx * cosine - vy * sine;
      vy = vx * sine + vy * cosine;
      vx = nextX;
    }
    return;
  }
  // Bisection: a piece is cut until its chord is within tolerance, or until
  // it and its chord (which stays within the sagitta of the arc) keep clear
  // of the clip, where the rasteriser only needs the winding right.
  constexpr double kMargin = 2.0;
  const double left = left_ - kMargin, top = top_ - kMargin;
  const double right = right_ + kMargin, bottom = bottom_ + kMargin;
  const double start = Atan2(fromY, fromX);
  struct Piece {
    double from, to, fromX, fromY, toX, toY;
    int32_t depth;
  };
  double endSine, endCosine;
  SinCos(start + span, &endSine, &endCosine);
  To(cx + radius * fromX, cy + radius * fromY);
  // Depth first, the earlier half on top of the stack.
  Piece stack[kMaxDepth + 2];
  int32_t size = 0;
  stack[size++] = {
      start, start + span, cx + radius * fromX, cy + radius * fromY, cx + radius * endCosine, cy + radius * endSine, 0};
  while (size > 0) {
    const Piece piece = stack[--size];
    double halfSine, halfCosine;
    SinCos((piece.to - piece.from) / 2.0, &halfSine, &halfCosine);
    const double sagitta = radius * (1.0 - halfCosine);
    const bool fine = sagitta * stretch_ <= kArcTolerance || piece.depth >= kMaxDepth;
    const bool clear =
        std::max(piece.fromX, piece.toX) + sagitta < left || std::min(piece.fromX, piece.toX) - sagitta > right ||
        std::max(piece.fromY, piece.toY) + sagitta < top || std::min(piece.fromY, piece.toY) - sagitta > bottom;
    if (fine || clear) {
      To(piece.toX, piece.toY);
      continue;
    }
    const double middle = (piece.from + piece.to) / 2.0;
    double ms, mc;
    SinCos(middle, &ms, &mc);
    const double mx = cx + radius * mc, my = cy + radius * ms;
    stack[size++] = {middle, piece.to, mx, my, piece.toX, piece.toY, piece.depth + 1};
    stack[size++] = {piece.from, middle, piece.fromX, piece.fromY, mx, my, piece.depth + 1};
  }
}

}  // namespace motes::raster
