// Anti-aliased vector drawing into the host's frame: filled polygons,
// strips (stroked polylines with a width and a colour per vertex), streaks,
// discs, radial glows and star rays, with soft edges. Every shape's
// coverage is the exact area of the shape in each pixel (CoverageRasterizer);
// colour is composited with the blend codes and byte rules of Bitmap::Blit.
//
// One painter per effect, reused for every particle: it keeps its edge,
// cell and scratch buffers, so that drawing a steady population allocates
// nothing. Not for use from two threads at once.
//
// Every draw call returns false only when memory ran out, and then draws
// nothing. Unusable input draws nothing and returns true: a target that is
// not IsUsable, a coordinate, width or radius that is not finite, a width
// or radius of 0 or below, fewer points than the shape needs.
//
// Colours are straight RGBA (as the particle records hold them), scaled by
// the target's global alpha byte, and interpolated premultiplied, so a ramp
// to a transparent end fades without darkening.
//
// Pixels that are not shown square (RasterTarget::pixelAspect): every round
// shape is round on the display, widths, radii, lengths and feathers being
// display units (pixels across) and positions pixels; in the frame's pixels
// a shape stretches down by the aspect.
//
// Soft edges: `feather` is the width in pixels over which an edge fades,
// centred on the edge (half inside, half outside, so that a soft shape
// carries about as much colour as the hard one). Below one pixel the edge is
// the hard anti-aliased one. Rounded shapes only (streaks, discs, strips,
// rays); polygon edges are always hard.
#pragma once

#include <cstdint>
#include <vector>

#include "model/point2.h"
#include "raster/cone_union.h"
#include "raster/coverage_rasterizer.h"
#include "raster/raster_target.h"
#include "raster/rgba8.h"
#include "raster/strip_vertex.h"

namespace motes::raster {

class RoundCone;

class VectorPainter {
 public:
  VectorPainter();
  ~VectorPainter();
  VectorPainter(const VectorPainter&) = delete;
  VectorPainter& operator=(const VectorPainter&) = delete;

  // A closed polygon (the last point joins the first), non-zero winding, in
  // one colour. Self-intersecting outlines are filled by the winding rule.
  bool FillPolygon(const RasterTarget& target, const Point2* points, int32_t count, Rgba8 colour);

  // A disc of `radius` pixels.
  bool FillDisc(const RasterTarget& target, Point2 centre, float radius, Rgba8 colour, float feather = 0.0f);

  // A streak (a spark, a rain drop): a segment with round ends, `headWidth`
  // wide at the head tapering straight to `tailWidth` at the tail (a tail
  // width of 0 ends in a point), coloured from the head colour to the tail
  // colour along its length. A streak of no length is a disc.
  bool DrawStreak(const RasterTarget& target, Point2 head, Point2 tail, float headWidth, float tailWidth,
                  Rgba8 headColour, Rgba8 tailColour, float feather = 0.0f);

  // A polyline stroked as one strip with round joins and round caps: the
  // union of a streak per segment (each tapering from its first vertex's
  // width to its second's), its edge drawn once along the strip's own
  // outline where that is exact. The colour at a point is the one of the
  // part of the strip it lies deepest inside, interpolated along that
  // segment. Vertices closer than 1/256 pixel to the one before are merged.
  bool DrawStrip(const RasterTarget& target, const StripVertex* vertices, int32_t count, float feather = 0.0f);

  // A radial glow: full colour out to `coreRadius`, then falling to nothing
  // at `haloRadius` as (1 - x)^falloff, x going from 0 at the core's edge to
  // 1 at the halo's. A falloff of 0 or below (or not finite) is a flat disc
  // of the halo's size; a halo not beyond the core is a disc of the core's
  // size. Usually drawn with an additive blend code.
  bool DrawGlow(const RasterTarget& target, Point2 centre, float coreRadius, float haloRadius, float falloff,
                Rgba8 colour);

  // `rays` spikes (at most kMaxRays) from `centre`, each `length` pixels
  // long and `width` wide at the centre, tapering to a point, the first at
  // `angleDegrees` (clockwise on screen from +x) and the others evenly
  // round; coloured from `centreColour` to `tipColour`. Drawn as one union
  // (each pixel takes the largest alpha any ray gives it), so the crossing
  // at the centre is not drawn several times over.
  static constexpr int32_t kMaxRays = 256;
  bool DrawRays(const RasterTarget& target, Point2 centre, int32_t rays, float length, float width, float angleDegrees,
                Rgba8 centreColour, Rgba8 tipColour, float feather = 0.0f);

  // Pixels handed to compositing so far (the covered runs of every shape),
  // for pixel budgets and for checking benchmarks.
  int64_t PixelsDrawn() const { return pixelsDrawn_; }
  void ResetPixelsDrawn() { pixelsDrawn_ = 0; }

 private:
  friend class PainterSinks;

  // A strip's vertices after merging, for its outline.
  struct StripShape {
    const StripVertex* vertices;
    const int32_t* order;
    int32_t count;
    bool exact;  // every join an arc or a corner
  };

  bool DrawCone(const RasterTarget& target, const RoundCone& cone, const uint8_t first[4], const uint8_t second[4],
                float feather);
  // Pieces drawn as one shape through the union scratch; a strip also
  // passes its outline.
  bool DrawUnion(const RasterTarget& target, const PieceSource& pieces, bool uniform, double soft,
                 const StripShape* strip);
  bool ReserveRows(int32_t width);
  const float* GlowTable(double falloff);

  CoverageRasterizer rasterizer_;
  // One frame row of masks and of premultiplied colours.
  std::vector<uint8_t> mask_;
  std::vector<uint8_t> colours_;
  ConeUnion union_;
  // The vertices of the strip being drawn after merging, and which of its
  // joins its outline resolves exactly.
  std::vector<int32_t> kept_;
  std::vector<uint8_t> exactJoins_;
  // (1 - x)^falloff at kGlowSamples + 1 points, for the last falloff asked.
  std::vector<float> glowTable_;
  double glowFalloff_ = -1.0;
  int64_t pixelsDrawn_ = 0;
};

}  // namespace motes::raster
