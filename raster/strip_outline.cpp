#include "raster/strip_outline.h"

#include <algorithm>
#include <cmath>

#include "raster/outline_pen.h"
#include "raster/raster_math.h"

namespace motes::raster {

namespace {

// One segment's sides: the tangents of its two end circles.
struct Segment {
  double ax, ay, ra, bx, by, rb;
  // One end's circle holds the other's: the sides shrink to a point.
  bool disc;
  double ux, uy;                        // unit axis
  double plusX, plusY, minusX, minusY;  // outward normals of the two sides
  double tilt;                          // radians, towards the narrow end

  // A side's start and end: the normal times each end's radius.
  double StartX(bool plus) const { return ax + ra * (plus ? plusX : minusX); }
  double StartY(bool plus) const { return ay + ra * (plus ? plusY : minusY); }
  double EndX(bool plus) const { return bx + rb * (plus ? plusX : minusX); }
  double EndY(bool plus) const { return by + rb * (plus ? plusY : minusY); }
};

// In display units: rows ÷ yScale.
Segment MakeSegment(const StripVertex& a, const StripVertex& b, double grow, double yScale) {
  Segment s;
  s.ax = a.position.x;
  s.ay = a.position.y / yScale;
  s.ra = std::max(0.0, a.width / 2.0 + grow);
  s.bx = b.position.x;
  s.by = b.position.y / yScale;
  s.rb = std::max(0.0, b.width / 2.0 + grow);
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  // > 0: neighbours are apart (a pixel row's 1/256 stays above zero for
  // any scale the painter allows).
  const double length = std::sqrt(dx * dx + dy * dy);
  s.ux = dx / length;
  s.uy = dy / length;
  // When one end's circle holds the other the sides shrink to a point on
  // the larger circle (a quarter-turn tilt); the joins there are not exact.
  s.disc = length <= std::fabs(s.ra - s.rb);
  const double sine = std::clamp((s.ra - s.rb) / length, -1.0, 1.0);
  const double cosine = std::sqrt(std::max(0.0, 1.0 - sine * sine));
  const double nx = -s.uy, ny = s.ux;
  s.plusX = sine * s.ux + cosine * nx;
  s.plusY = sine * s.uy + cosine * ny;
  s.minusX = sine * s.ux - cosine * nx;
  s.minusY = sine * s.uy - cosine * ny;
  s.tilt = Atan2(sine, cosine);
  return s;
}

inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Walks one side of the strip from the first segment to the last. The
// minus side's outer joins turn positively (clockwise on screen), the plus
// side's negatively; `start_` is where the side of the current segment
// begins, as a fraction of its length (after an inner corner).
class SideWalker {
 public:
  SideWalker(OutlinePen& pen, bool plus) : pen_(pen), plus_(plus) {}
  // Whether the last join was an arc or a corner (no pivot).
  bool LastExact() const { return lastExact_; }

  // The join at the vertex between `in` and `out` (radius in.rb).
  void Join(const Segment& in, const Segment& out) {
    const double inX = plus_ ? in.plusX : in.minusX, inY = plus_ ? in.plusY : in.minusY;
    const double outX = plus_ ? out.plusX : out.minusX, outY = plus_ ? out.plusY : out.minusY;
    // The turn from this side's normal on `in` to the one on `out`, in
    // this side's direction of turning, 0 .. 2 pi.
    double turn = Atan2(Cross(inX, inY, outX, outY), inX * outX + inY * outY);
    if (plus_) turn = -turn;
    if (turn < 0.0) turn += 2.0 * kPi;
    // The vertex's circle is the edge of the union where it is on the
    // front of `in` (pi - 2 tilt round from this side's end) and on the
    // back of `out` (pi + 2 tilt): the join is an arc of it when the turn
    // lies within both. An exact reversal turns round the minus side only.
    const double limit = std::min(kPi - 2.0 * in.tilt, kPi + 2.0 * out.tilt);
    const bool outer = plus_ ? turn < limit - kAngleSlack : turn <= limit + kAngleSlack;
    lastExact_ = true;
    if (outer) {
      pen_.To(in.EndX(plus_), in.EndY(plus_));
      pen_.Arc(in.bx, in.by, in.rb, inX, inY, plus_ ? -turn : turn);
      pen_.To(out.StartX(plus_), out.StartY(plus_));
      start_ = 0.0;
      return;
    }
    // Inner: where the two sides cross, if on both.
    const double px = in.StartX(plus_), py = in.StartY(plus_);
    const double d1x = in.EndX(plus_) - px, d1y = in.EndY(plus_) - py;
    const double qx = out.StartX(plus_), qy = out.StartY(plus_);
    const double d2x = out.EndX(plus_) - qx, d2y = out.EndY(plus_) - qy;
    const double denominator = Cross(d1x, d1y, d2x, d2y);
    if (denominator != 0.0) {
      const double s = Cross(qx - px, qy - py, d2x, d2y) / denominator;
      const double t = Cross(qx - px, qy - py, d1x, d1y) / denominator;
      if (s >= start_ && s <= 1.0 && t >= 0.0 && t <= 1.0) {
        pen_.To(px + s * d1x, py + s * d1y);
        start_ = t;
        return;
      }
    }
    pen_.To(in.EndX(plus_), in.EndY(plus_));
    pen_.To(in.bx, in.by);
    pen_.To(out.StartX(plus_), out.StartY(plus_));
    start_ = 0.0;
    lastExact_ = false;
  }

 private:
  // Turns this close to the limit count as on it (radians).
  static constexpr double kAngleSlack = 1e-12;
  OutlinePen& pen_;
  bool plus_;
  double start_ = 0.0;
  bool lastExact_ = true;
};

}  // namespace

namespace {

bool WalkStrip(CoverageRasterizer* rasterizer, const StripVertex* vertices, const int32_t* order, int32_t count,
               double grow, double left, double top, double right, double bottom, uint8_t* exactJoins, double yScale) {
  if (count < 2) return true;
  if (!(yScale > 0.0) || !std::isfinite(yScale)) yScale = 1.0;
  top /= yScale;
  bottom /= yScale;
  bool exact = true;
  auto mark = [&](int32_t vertex, bool good) {
    if (exactJoins != nullptr) exactJoins[vertex] = good ? 1 : 0;
    exact = exact && good;
  };
  // The contour: a's cap from the plus side round the back to the minus
  // side, the minus side forwards, the last cap round the front, and the
  // plus side backwards, written forwards with its edges reversed.
  OutlinePen forward(rasterizer, false, left, top, right, bottom, yScale);
  OutlinePen backward(rasterizer, true, left, top, right, bottom, yScale);
  SideWalker minus(forward, false), plus(backward, true);
  Segment first = MakeSegment(vertices[order[0]], vertices[order[1]], grow, yScale);
  forward.Jump(first.StartX(true), first.StartY(true));
  forward.Arc(first.ax, first.ay, first.ra, first.plusX, first.plusY, kPi + 2.0 * first.tilt);
  forward.To(first.StartX(false), first.StartY(false));
  backward.Jump(first.StartX(true), first.StartY(true));
  mark(0, !first.disc);
  Segment in = first;
  for (int32_t k = 2; k < count; ++k) {
    const Segment out = MakeSegment(vertices[order[k - 1]], vertices[order[k]], grow, yScale);
    minus.Join(in, out);
    plus.Join(in, out);
    mark(k - 1, minus.LastExact() && plus.LastExact() && !in.disc && !out.disc);
    in = out;
  }
  mark(count - 1, !in.disc);
  forward.To(in.EndX(false), in.EndY(false));
  forward.Arc(in.bx, in.by, in.rb, in.minusX, in.minusY, kPi - 2.0 * in.tilt);
  forward.To(in.EndX(true), in.EndY(true));
  backward.To(in.EndX(true), in.EndY(true));
  return exact;
}

}  // namespace

bool AddStripOutline(CoverageRasterizer& rasterizer, const StripVertex* vertices, const int32_t* order, int32_t count,
                     double grow, double left, double top, double right, double bottom, uint8_t* exactJoins,
                     double yScale) {
  return WalkStrip(&rasterizer, vertices, order, count, grow, left, top, right, bottom, exactJoins, yScale);
}

bool StripJoinsExact(const StripVertex* vertices, const int32_t* order, int32_t count, double grow, uint8_t* exactJoins,
                     double yScale) {
  return WalkStrip(nullptr, vertices, order, count, grow, 0.0, 0.0, 0.0, 0.0, exactJoins, yScale);
}

}  // namespace motes::raster
