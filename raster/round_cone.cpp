/*
 * Handles the convex hull of two discs, a and b: two round ends joined by straight sides that
 * touch both. Set divides y by yScale_ so that the ends are true circles, then derives the axis,
 * its normal and the tilt of the sides; it has to succeed before the other methods are used.
 * Callers pass y in pixels throughout, and results that are y positions are multiplied back. When
 * one disc holds the other, disc_ is set and only a's fields describe the shape. Evaluate and
 * RowWalker answer for points, Chord and Extent for rows, and AddOutline turns the shape into
 * edges.
 */
#include "raster/round_cone.h"

#include <algorithm>
#include <cmath>

#include "raster/coverage_rasterizer.h"
#include "raster/outline_pen.h"
#include "raster/raster_math.h"

namespace motes::raster {

bool RoundCone::Set(double ax, double ay, double ra, double bx, double by, double rb, double yScale) {
  yScale_ = yScale > 0.0 && std::isfinite(yScale) ? yScale : 1.0;
  ay /= yScale_;
  by /= yScale_;
  // NaN and negative radii become 0 here, while an infinite one passes through to fail the finite
  // test below. A single zero radius is allowed and makes that end a point.
  ra = ra > 0.0 ? ra : 0.0;
  rb = rb > 0.0 ? rb : 0.0;
  const bool finite = std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by) &&
                      std::isfinite(ra) && std::isfinite(rb);
  if (!finite || !(ra > 0.0 || rb > 0.0)) {
    ra_ = rb_ = 0.0;
    disc_ = true;
    return false;
  }
  ax_ = ax;
  ay_ = ay;
  ra_ = ra;
  bx_ = bx;
  by_ = by;
  rb_ = rb;
  const double dx = bx - ax, dy = by - ay;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(length)) {
    // Ends so far apart that the distance overflows: nothing sensible lies
    // between them on any frame.
    ra_ = rb_ = 0.0;
    return false;
  }
  // Without this case the sine below could exceed 1, or length could be a zero divisor.
  disc_ = length <= std::fabs(ra - rb) || length == 0.0;
  if (disc_) {
    // The larger disc holds the smaller one.
    along_ = ra >= rb ? 0.0 : 1.0;
    // The disc branches elsewhere read only a's fields, so b moves into them; along_ has already
    // recorded which end it was.
    if (ra < rb) {
      ax_ = bx;
      ay_ = by;
      ra_ = rb;
    }
    return true;
  }
  ux_ = dx / length;
  uy_ = dy / length;
  nx_ = -uy_;
  ny_ = ux_;
  // A side's outward normal has a component of (ra - rb) / length along the axis. With ra = 5, rb
  // = 2 and length 5 the sine is 0.6, the cosine 0.8 and each side 4 long.
  sinTilt_ = (ra - rb) / length;
  cosTilt_ = std::sqrt(std::max(0.0, 1.0 - sinTilt_ * sinTilt_));
  sideLength_ = length * cosTilt_;
  plusX_ = sinTilt_ * ux_ + cosTilt_ * nx_;
  plusY_ = sinTilt_ * uy_ + cosTilt_ * ny_;
  minusX_ = sinTilt_ * ux_ - cosTilt_ * nx_;
  minusY_ = sinTilt_ * uy_ - cosTilt_ * ny_;
  return true;
}

void RoundCone::Bounds(double grow, double* left, double* top, double* right, double* bottom) const {
  const double ra = ra_ + grow;
  if (disc_) {
    *left = ax_ - ra;
    *right = ax_ + ra;
    *top = (ay_ - ra) * yScale_;
    *bottom = (ay_ + ra) * yScale_;
    return;
  }
  const double rb = rb_ + grow;
  *left = std::min(ax_ - ra, bx_ - rb);
  *right = std::max(ax_ + ra, bx_ + rb);
  *top = std::min(ay_ - ra, by_ - rb) * yScale_;
  *bottom = std::max(ay_ + ra, by_ + rb) * yScale_;
}

// Gives the signed distance to the outline in display units, positive inside, from whichever of
// a's end, b's end or a side the point faces. The normal is optional (null skips it) and also in
// display units.
void RoundCone::Evaluate(double x, double y, double* inside, double* along, double normal[2]) const {
  y /= yScale_;
  const double qx = x - ax_, qy = y - ay_;
  auto radial = [normal](double dx, double dy, double length) {
    if (normal == nullptr) return;
    normal[0] = length > 0.0 ? dx / length : 1.0;
    normal[1] = length > 0.0 ? dy / length : 0.0;
  };
  if (disc_) {
    const double d = std::sqrt(qx * qx + qy * qy);
    *inside = ra_ - d;
    *along = along_;
    radial(qx, qy, d);
    return;
  }
  const double h = qx * ux_ + qy * uy_;
  const double signedV = qx * nx_ + qy * ny_;
  // Folds both sides onto one; signedV keeps the sign for the normal. In the 5, 2, 5 cone, h = 3
  // and v = 1 give w = 1.8, so along is 0.45 and inside is 5 - 2.6 = 2.4.
  const double v = std::fabs(signedV);
  // Position along the side (from a's tangent point towards b's).
  const double w = h * cosTilt_ - v * sinTilt_;
  if (w <= 0.0) {
    const double d = std::sqrt(qx * qx + qy * qy);
    *inside = ra_ - d;
    *along = 0.0;
    radial(qx, qy, d);
  } else if (w >= sideLength_) {
    const double px = x - bx_, py = y - by_;
    const double d = std::sqrt(px * px + py * py);
    *inside = rb_ - d;
    *along = 1.0;
    radial(px, py, d);
  } else {
    *inside = ra_ - (h * sinTilt_ + v * cosTilt_);
    *along = w / sideLength_;
    if (normal != nullptr) {
      const double side = signedV < 0.0 ? -cosTilt_ : cosTilt_;
      normal[0] = sinTilt_ * ux_ + side * nx_;
      normal[1] = sinTilt_ * uy_ + side * ny_;
    }
  }
}

RoundCone::RowWalker::RowWalker(const RoundCone& cone, double x0, double y)
    : cone_(cone), x0_(x0), y_(y / cone.yScale_) {
  const double qx = x0 - cone.ax_, qy = y_ - cone.ay_;
  h0_ = qx * cone.ux_ + qy * cone.uy_;
  v0_ = qx * cone.nx_ + qy * cone.ny_;
}

// Follows the same cases as Evaluate, without the normal. Each position comes from i directly, not
// from a running sum, so rounding does not build up and pixels may be asked for in any order.
void RoundCone::RowWalker::At(int32_t i, double* inside, double* along) const {
  const RoundCone& c = cone_;
  const double x = x0_ + i;
  if (c.disc_) {
    const double qx = x - c.ax_, qy = y_ - c.ay_;
    *inside = c.ra_ - std::sqrt(qx * qx + qy * qy);
    *along = c.along_;
    return;
  }
  // h and the signed distance from the axis grow by the axis and normal's
  // x components per pixel.
  const double h = h0_ + i * c.ux_;
  // v0_ stays signed and the absolute value is taken last, because a row may cross the axis.
  const double v = std::fabs(v0_ + i * c.nx_);
  const double w = h * c.cosTilt_ - v * c.sinTilt_;
  if (w <= 0.0) {
    const double qx = x - c.ax_, qy = y_ - c.ay_;
    *inside = c.ra_ - std::sqrt(qx * qx + qy * qy);
    *along = 0.0;
  } else if (w >= c.sideLength_) {
    const double px = x - c.bx_, py = y_ - c.by_;
    *inside = c.rb_ - std::sqrt(px * px + py * py);
    *along = 1.0;
  } else {
    *inside = c.ra_ - (h * c.sinTilt_ + v * c.cosTilt_);
    *along = w / c.sideLength_;
  }
}

bool RoundCone::Chord(double y, double grow, double* left, double* right) const {
  // Across is the same in pixels and display units.
  y /= yScale_;
  double lo = INFINITY, hi = -INFINITY;
  auto disc = [&](double cx, double cy, double r) {
    const double dy = y - cy;
    if (!(r > 0.0) || std::fabs(dy) >= r) return;
    const double half = std::sqrt(r * r - dy * dy);
    lo = std::min(lo, cx - half);
    hi = std::max(hi, cx + half);
  };
  // Growing both radii alike leaves ra - rb unchanged, so the stored side normals still hold.
  const double ra = ra_ + grow;
  disc(ax_, ay_, ra);
  if (!disc_) {
    const double rb = rb_ + grow;
    disc(bx_, by_, rb);
    // The quadrilateral between the four tangent points.
    const double px[4] = {ax_ + ra * plusX_, bx_ + rb * plusX_, bx_ + rb * minusX_, ax_ + ra * minusX_};
    const double py[4] = {ay_ + ra * plusY_, by_ + rb * plusY_, by_ + rb * minusY_, ay_ + ra * minusY_};
    for (int k = 0; k < 4; ++k) {
      const int j = (k + 1) % 4;
      // The half-open test skips level edges, so the division is never by zero. An edge from (10,
      // 2) to (18, 6) meets y = 3 at x = 12.
      if ((py[k] <= y && py[j] > y) || (py[j] <= y && py[k] > y)) {
        const double x = px[k] + (y - py[k]) / (py[j] - py[k]) * (px[j] - px[k]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  *left = lo;
  *right = hi;
  return hi > lo;
}

bool RoundCone::Extent(double top, double bottom, double grow, double* left, double* right) const {
  double lo = INFINITY, hi = -INFINITY, l, r;
  for (const double y : {top, bottom}) {
    if (Chord(y, grow, &l, &r)) {
      lo = std::min(lo, l);
      hi = std::max(hi, r);
    }
  }
  // Only now, since Chord above does its own division by yScale_.
  top /= yScale_;
  bottom /= yScale_;
  // A convex shape's leftmost and rightmost points are its discs' sides.
  auto side = [&](double cx, double cy, double radius) {
    // Catches a bulge between the two rows: a disc of radius 3 at (10, 5) reaches 7 to 13 within
    // rows 4 to 6, though its chords there are only about 5.66 wide.
    if (cy >= top && cy <= bottom && radius > 0.0) {
      lo = std::min(lo, cx - radius);
      hi = std::max(hi, cx + radius);
    }
  };
  side(ax_, ay_, ra_ + grow);
  if (!disc_) side(bx_, by_, rb_ + grow);
  *left = lo;
  *right = hi;
  return hi > lo;
}

// Only adds edges; the caller resets the rasteriser before and sweeps it after.
void RoundCone::AddOutline(CoverageRasterizer& rasterizer, double grow, double left, double top, double right,
                           double bottom) const {
  const double ra = ra_ + grow;
  OutlinePen pen(&rasterizer, false, left, top / yScale_, right, bottom / yScale_, yScale_);
  if (disc_) {
    if (!(ra > 0.0)) return;
    pen.Arc(ax_, ay_, ra, 1.0, 0.0, 2.0 * kPi);
    pen.Close();
    return;
  }
  const double rb = rb_ + grow;
  // The sides' outward normals m+ and m- (tilted towards the narrow end).
  const double mPlusX = plusX_, mPlusY = plusY_, mMinusX = minusX_, mMinusY = minusY_;
  const double tilt = Atan2(sinTilt_, cosTilt_);
  // Round a's end from m+ over the back (-axis) to m-, then b's end from m-
  // over the front to m+, and back along the m+ side.
  pen.Arc(ax_, ay_, ra, mPlusX, mPlusY, kPi + 2.0 * tilt);
  // Starting this arc draws the m- side, as the pen joins it to the end of the last one. The two
  // spans add up to a full turn, the wider end taking more than half.
  pen.Arc(bx_, by_, rb, mMinusX, mMinusY, kPi - 2.0 * tilt);
  pen.Close();
}

}  // namespace motes::raster
