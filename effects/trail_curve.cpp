#include "effects/trail_curve.h"

#include <cmath>
#include <new>

namespace motes {
namespace {

// A point in display units.
struct Spot {
  double x, y;
};

double Distance(Spot a, Spot b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// a at knot ka to b at knot kb, at knot k.
Spot Blend(Spot a, Spot b, double ka, double kb, double k) {
  const double u = (k - ka) / (kb - ka);
  return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

// The centripetal Catmull-Rom segment from p[1] (knot k[1]) to p[2] (knot
// k[2]) at knot t, as Barry and Goldman's pyramid of blends; the knots
// strictly increase.
Spot Spline(const Spot p[4], const double k[4], double t) {
  const Spot a1 = Blend(p[0], p[1], k[0], k[1], t);
  const Spot a2 = Blend(p[1], p[2], k[1], k[2], t);
  const Spot a3 = Blend(p[2], p[3], k[2], k[3], t);
  const Spot b1 = Blend(a1, a2, k[0], k[2], t);
  const Spot b2 = Blend(a2, a3, k[1], k[3], t);
  return Blend(b1, b2, k[1], k[2], t);
}

// The mirror of `of` through `through`: the neighbour a segment at an end of
// the trail (or beside a repeated sample) gets, so that it leaves straight.
Spot Mirror(Spot through, Spot of) { return {2.0 * through.x - of.x, 2.0 * through.y - of.y}; }

}  // namespace

void TrailCurve::Trace(const Point2* samples, int32_t count, double yScale) {
  points_.clear();
  places_.clear();
  if (count <= 0) return;
  try {
    points_.reserve(static_cast<std::size_t>(count) * kMaxPieces);
    places_.reserve(static_cast<std::size_t>(count) * kMaxPieces);
  } catch (const std::bad_alloc&) {
    // The samples alone, in what the vectors already hold or not at all.
    if (points_.capacity() < static_cast<std::size_t>(count) || places_.capacity() < static_cast<std::size_t>(count)) {
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      points_.push_back(samples[i]);
      places_.push_back(static_cast<float>(i));
    }
    return;
  }
  auto spot = [&](int32_t i) { return Spot{samples[i].x, samples[i].y / yScale}; };
  for (int32_t i = 0; i < count; ++i) {
    points_.push_back(samples[i]);
    places_.push_back(static_cast<float>(i));
    if (i + 1 >= count) break;
    Spot p[4] = {{}, spot(i), spot(i + 1), {}};
    const double middle = Distance(p[1], p[2]);
    if (!(middle > 0.0) || !std::isfinite(middle)) continue;
    double before = i > 0 ? Distance(spot(i - 1), p[1]) : 0.0;
    double after = i + 2 < count ? Distance(p[2], spot(i + 2)) : 0.0;
    p[0] = before > 0.0 && std::isfinite(before) ? spot(i - 1) : Mirror(p[1], p[2]);
    p[3] = after > 0.0 && std::isfinite(after) ? spot(i + 2) : Mirror(p[2], p[1]);
    if (!(before > 0.0) || !std::isfinite(before)) before = middle;
    if (!(after > 0.0) || !std::isfinite(after)) after = middle;
    // Centripetal: each knot step is the square root of the distance.
    double k[4];
    k[0] = 0.0;
    k[1] = std::sqrt(before);
    k[2] = k[1] + std::sqrt(middle);
    k[3] = k[2] + std::sqrt(after);
    // How far the curve strays from the chord (at a quarter, the middle
    // and three quarters, so that an S bend is seen too); a piece's chord
    // strays about a square of that less.
    double stray = 0.0;
    for (const double f : {0.25, 0.5, 0.75}) {
      const Spot c = Spline(p, k, k[1] + (k[2] - k[1]) * f);
      const double off = std::fabs((c.x - p[1].x) * (p[2].y - p[1].y) - (c.y - p[1].y) * (p[2].x - p[1].x)) / middle;
      if (off > stray) stray = off;
    }
    int32_t pieces = 1;
    while (pieces < kMaxPieces && stray > kTolerance * pieces * pieces) ++pieces;
    for (int32_t j = 1; j < pieces; ++j) {
      const double f = static_cast<double>(j) / pieces;
      const Spot c = Spline(p, k, k[1] + (k[2] - k[1]) * f);
      points_.push_back(Point2(static_cast<float>(c.x), static_cast<float>(c.y * yScale)));
      places_.push_back(static_cast<float>(i + f));
    }
  }
}

}  // namespace motes
