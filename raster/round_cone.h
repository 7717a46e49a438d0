// The convex hull of two discs (centres a and b, radii ra and rb): a
// capsule when the radii are equal, a tapered streak when they differ, a
// disc when the centres meet or one disc holds the other. Every round shape
// of the vector drawing is one: streaks and sparks, strip segments, discs,
// glows, star rays (a cone to a point).
//
// Besides its outline the cone answers, for any point, how far inside the
// boundary it lies (for soft edges) and where along the cone it is, 0 at a
// to 1 at b (for colour ramps): the foot of the point on the part of the
// boundary nearest to it.
//
// Pixels that are not shown square: the cone is round on the display, not
// in the frame's pixels. Its shape lives in display units, a pixel across
// and 1 ÷ yScale of a pixel down (yScale being the pixel aspect, width ÷
// height of a pixel as shown), so that in pixels it is stretched down by
// yScale. Every position in and out is in pixels; radii, grow amounts and
// the distances inside are in display units (pixels across).
#pragma once

#include <cstdint>

namespace motes::raster {

class CoverageRasterizer;

class RoundCone {
 public:
  // False (and the cone is empty) unless every value is finite and a
  // radius is above 0; negative radii count as 0. `yScale` is held to
  // positive finite values (1 otherwise).
  bool Set(double ax, double ay, double ra, double bx, double by, double rb, double yScale = 1.0);

  // The outline grown by `grow` pixels (both radii), as one closed contour
  // of `rasterizer`. Arcs far larger than the clip are flattened finely only
  // where they pass near the clip [left, right) x [top, bottom), so that the
  // work stays bounded for any radius.
  void AddOutline(CoverageRasterizer& rasterizer, double grow, double left, double top, double right,
                  double bottom) const;

  // Bounding box of the outline grown by `grow`.
  void Bounds(double grow, double* left, double* top, double* right, double* bottom) const;

  // At (x, y): the signed distance to the boundary (positive inside) and
  // the position along the cone, in [0, 1]; with `normal`, also the
  // direction away from the nearest part of the boundary (a unit vector,
  // outwards).
  void Evaluate(double x, double y, double* inside, double* along, double normal[2] = nullptr) const;

  // Evaluate along a row: pixel i at (x0 + i, y), its linear parts stepped
  // rather than recomputed (the same values to within rounding).
  class RowWalker {
   public:
    RowWalker(const RoundCone& cone, double x0, double y);
    void At(int32_t i, double* inside, double* along) const;

   private:
    const RoundCone& cone_;
    double x0_, y_, h0_, v0_;
  };

  // Where the outline grown by `grow` crosses the row at height y: false
  // when it misses it.
  bool Chord(double y, double grow, double* left, double* right) const;
  // The columns the outline grown by `grow` reaches between heights top and
  // bottom (its chords there and its leftmost and rightmost points, when
  // within): false when it misses the rows.
  bool Extent(double top, double bottom, double grow, double* left, double* right) const;

 private:
  // Display units (ay_ and by_ are the pixel rows ÷ yScale_).
  double ax_ = 0.0, ay_ = 0.0, ra_ = 0.0, bx_ = 0.0, by_ = 0.0, rb_ = 0.0;
  double yScale_ = 1.0;
  // One disc (the larger) when true; `along_` is then its end, 0 or 1.
  bool disc_ = true;
  double along_ = 0.0;
  // Unit axis a -> b, its normal (axis turned a quarter towards +y), the
  // sine and cosine of the sides' tilt, and the side length along the cone.
  double ux_ = 1.0, uy_ = 0.0, nx_ = 0.0, ny_ = 1.0;
  double sinTilt_ = 0.0, cosTilt_ = 1.0, sideLength_ = 0.0;
  // The sides' outward normals.
  double plusX_ = 0.0, plusY_ = 1.0, minusX_ = 0.0, minusY_ = -1.0;
};

}  // namespace motes::raster
