// Draws outlines into a CoverageRasterizer as chains of points: each point
// after the first adds a directed edge from the one before. A reversed pen
// adds every edge the other way round, which lets a closed outline be
// written as pieces that all run forwards (the rasteriser needs the edges,
// not their order), so that no side of a stroke has to be stored to be
// walked backwards. Arcs are flattened here too.
#pragma once

#include "raster/coverage_rasterizer.h"

namespace motes::raster {

// Arcs are flattened so that no chord strays more than this from the circle
// (pixels); the vertices sit half that outside it, so the error is +/- half.
inline constexpr double kArcTolerance = 1.0 / 64.0;

class OutlinePen {
 public:
  // The clip [left, right) x [top, bottom) only guides arc flattening: huge
  // arcs are flattened finely only near it. A null rasteriser draws
  // nothing (a walk that only looks at the geometry). With a `yScale`
  // (> 0) the points and the clip are in display units (RoundCone) and
  // every y is multiplied by it on its way to the rasteriser; arcs are
  // flattened so that the tolerance holds in pixels.
  OutlinePen(CoverageRasterizer* rasterizer, bool reversed, double left, double top, double right, double bottom,
             double yScale = 1.0)
      : rasterizer_(rasterizer),
        reversed_(reversed),
        left_(left),
        top_(top),
        right_(right),
        bottom_(bottom),
        yScale_(yScale),
        stretch_(yScale > 1.0 ? yScale : 1.0) {}

  // Starts a new chain at (x, y) without an edge.
  void Jump(double x, double y) {
    x_ = firstX_ = x;
    y_ = firstY_ = y;
    started_ = true;
  }
  void To(double x, double y) {
    if (started_) {
      if (rasterizer_ == nullptr) {
      } else if (reversed_) {
        rasterizer_->AddLine(x, y * yScale_, x_, y_ * yScale_);
      } else {
        rasterizer_->AddLine(x_, y_ * yScale_, x, y * yScale_);
      }
      x_ = x;
      y_ = y;
    } else {
      Jump(x, y);
    }
  }
  // Back to the chain's first point.
  void Close() {
    if (started_) To(firstX_, firstY_);
    started_ = false;
  }
  // An arc of `span` radians turning from +x towards +y (clockwise on
  // screen; a negative span turns the other way), from the unit direction (fromX, fromY) around (cx, cy); the
  // chain continues to its first point with a line. A radius of 0 is the
  // centre alone.
  void Arc(double cx, double cy, double radius, double fromX, double fromY, double span);

 private:
  CoverageRasterizer* rasterizer_;
  bool reversed_;
  double left_, top_, right_, bottom_;
  // Pixels down per display unit, and the most a display unit spans in
  // pixels either way.
  double yScale_;
  double stretch_;
  bool started_ = false;
  double x_ = 0.0, y_ = 0.0, firstX_ = 0.0, firstY_ = 0.0;
  // The step of the last radius flattened (strips repeat their radius).
  double stepRadius_ = -1.0, stepAngle_ = 0.0;
};

}  // namespace motes::raster
