/*
 * Draws polygons, discs, streaks, strips, rays and glows by turning each shape into an outline,
 * sweeping it for coverage and letting a sink composite the runs into the frame. Single cones go
 * through DrawCone; several rays, and strips that need more than their bare outline, go through
 * DrawUnion, which works in bands. The rasterizer, row buffers, union scratch, kept vertices and
 * glow table belong to the painter and are reused, so one painter can run one drawing at a time.
 * Sinks that write the row buffers need ReserveRows first. Drawing calls return true when there is
 * nothing to draw and false when a step fails.
 */
#include "raster/vector_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "model/pixel_kernels.h"
#include "raster/raster_math.h"
#include "raster/round_cone.h"
#include "raster/soft_edge.h"
#include "raster/span_kernels.h"
#include "raster/strip_outline.h"

namespace motes::raster {

namespace {

// Samples of the glow profile (linearly interpolated between them).
constexpr int32_t kGlowSamples = 1024;
// Strip vertices closer than this (pixels) to the one before are merged.
constexpr double kMergeDistance = 1.0 / 256.0;

// The result picks a slot in the span kernel tables, so it has to agree with the order in which
// those tables are filled.
int32_t OpIndex(int32_t blend) { return static_cast<int32_t>(pixels::OpFromBlendCode(blend)); }

// Writes blue, green, red, alpha, the order that the kernels and the colour ramps read.
void Premultiplied(Rgba8 colour, uint8_t globalAlpha, uint8_t out[4]) {
  PremultiplyColour(colour.red, colour.green, colour.blue, colour.alpha, globalAlpha, out);
}

bool Finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The soft edge of a drawing, display units. Pixels shown taller than wide
// make a display unit less than a pixel down; the soft edge, sampled at
// pixel centres, is kept at least a pixel wide that way too (narrower, it
// would only thin what the anti-aliased edge already draws, and cut the
// tips off thin shapes).
double SoftEdgeOf(const RasterTarget& target, float feather) {
  // With feather 1 and aspect 0.5 a display unit covers half a pixel down, so the edge widens to 1
  // / 0.5 = 2 units; a feather of 3 stays 3. A hard edge (0) is left hard whatever the aspect.
  const double soft = SoftEdgeWidth(feather);
  const double aspect = PixelAspectOf(target);
  return soft > 0.0 && aspect < 1.0 ? std::max(soft, 1.0 / aspect) : soft;
}

// Whether a box meets the frame.
bool MeetsFrame(const RasterTarget& target, double left, double top, double right, double bottom) {
  // The comparisons are strict: a box that ends exactly at 0 or starts exactly at the width covers
  // no pixel. A NaN bound makes its comparison false and so counts as a miss.
  return right > 0.0 && bottom > 0.0 && left < target.width && top < target.height;
}

// The segments of a strip as cones, piece i running from kept vertex i to kept vertex i + 1, so
// neighbouring pieces share a vertex and its colour. It borrows the vertex array and the index
// list, which must outlive it and stay unchanged while pieces are read.
class StripPieces : public PieceSource {
 public:
  StripPieces(const StripVertex* vertices, const std::vector<int32_t>& kept, uint8_t alpha, double aspect)
      : vertices_(vertices), kept_(kept), alpha_(alpha), aspect_(aspect) {}
  int32_t Count() const override { return static_cast<int32_t>(kept_.size()) - 1; }
  // False when the cone is empty, as when neither width is above 0; the two colours are written
  // even then.
  bool Piece(int32_t index, RoundCone* cone, uint8_t first[4], uint8_t second[4]) const override {
    const StripVertex& a = vertices_[kept_[index]];
    const StripVertex& b = vertices_[kept_[index + 1]];
    Premultiplied(a.colour, alpha_, first);
    Premultiplied(b.colour, alpha_, second);
    return cone->Set(a.position.x, a.position.y, a.width / 2.0, b.position.x, b.position.y, b.width / 2.0, aspect_);
  }

 private:
  const StripVertex* vertices_;
  const std::vector<int32_t>& kept_;
  uint8_t alpha_;
  double aspect_;
};

// The rays of a star as cones from the centre, half the width in radius there, to a point at the
// tip. The colours are copied, so the arrays given to the constructor may also serve as the
// outputs of Piece, as DrawRays does for a single ray.
class RayPieces : public PieceSource {
 public:
  RayPieces(Point2 centre, int32_t rays, double length, double width, double angle, const uint8_t centreColour[4],
            const uint8_t tipColour[4], double aspect)
      : centre_(centre), rays_(rays), length_(length), width_(width), angle_(angle), aspect_(aspect) {
    std::memcpy(centreColour_, centreColour, 4);
    std::memcpy(tipColour_, tipColour, 4);
  }
  int32_t Count() const override { return rays_; }
  bool Piece(int32_t index, RoundCone* cone, uint8_t first[4], uint8_t second[4]) const override {
    double sine, cosine;
    // Rays are spread evenly over a full turn: with 4 rays and angle 0, ray 1 lies at a quarter
    // turn, which points down because rows grow downwards. Multiplying the sine part by the aspect
    // turns display units into rows, so a length of 100 straight down spans 50 rows at aspect 0.5.
    SinCos(angle_ + 2.0 * kPi * index / rays_, &sine, &cosine);
    std::memcpy(first, centreColour_, 4);
    std::memcpy(second, tipColour_, 4);
    // The angle and the length are the display's.
    return cone->Set(centre_.x, centre_.y, width_ / 2.0, centre_.x + length_ * cosine,
                     centre_.y + length_ * sine * aspect_, 0.0, aspect_);
  }

 private:
  Point2 centre_;
  int32_t rays_;
  double length_, width_, angle_, aspect_;
  uint8_t centreColour_[4], tipColour_[4];
};

}  // namespace

// The coverage sinks of the shapes: each composites the runs it is handed.
class PainterSinks {
 public:
  // One colour, the coverage as the mask.
  class Solid : public CoverageSink {
   public:
    // Keeps a pointer to the colour, which must outlive the sweep. The kernel is chosen here once,
    // from the blend mode and the constructing thread's current family.
    Solid(VectorPainter& painter, const RasterTarget& target, const uint8_t colour[4])
        : painter_(painter),
          target_(target),
          colour_(colour),
          kernel_(ActiveSpanKernels().solid[OpIndex(target.blend)]) {}
    void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
      kernel_(RowAddress(target_, y) + static_cast<std::ptrdiff_t>(x) * 4, count, coverage, colour_);
      // Counts the whole run, including pixels whose coverage is 0.
      painter_.pixelsDrawn_ += count;
    }

   private:
    VectorPainter& painter_;
    const RasterTarget& target_;
    const uint8_t* colour_;
    SolidSpanFn kernel_;
  };

  // A cone with a colour ramp along it and/or a soft edge.
  class Cone : public CoverageSink {
   public:
    // The colours are premultiplied and held by pointer. When `uniform` is set just `first` is
    // read, and the ramp position is ignored.
    Cone(VectorPainter& painter, const RasterTarget& target, const RoundCone& cone, const uint8_t first[4],
         const uint8_t second[4], bool uniform, double feather)
        : painter_(painter),
          target_(target),
          cone_(cone),
          first_(first),
          second_(second),
          uniform_(uniform),
          feather_(feather),
          solid_(ActiveSpanKernels().solid[OpIndex(target.blend)]),
          shaded_(ActiveSpanKernels().shaded[OpIndex(target.blend)]) {}
    // Builds the run's mask, and its colours unless uniform, in the painter's row buffers, then
    // composites them in one kernel call. The buffers must already hold a full frame row.
    void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
      uint8_t* mask = painter_.mask_.data();
      uint8_t* colours = painter_.colours_.data();
      const double cy = y + 0.5;
      for (int32_t i = 0; i < count; ++i) {
        // Skips the costly cone evaluation. The colour entry may keep a value from an earlier run,
        // which has no effect under a mask of 0.
        if (coverage[i] == 0) {
          mask[i] = 0;
          continue;
        }
        double inside, along;
        cone_.Evaluate(x + i + 0.5, cy, &inside, &along);
        // With a feather of 4, a pixel 1 unit inside gets (1 + 2) / 4 = 0.75 of its coverage, so
        // 255 becomes 191. A feather of 0 passes the coverage through.
        mask[i] = SoftEdgeMask(coverage[i], inside, feather_);
        if (!uniform_) {
          LerpPremultiplied(first_, second_, along, colours + static_cast<std::ptrdiff_t>(i) * 4);
        }
      }
      uint8_t* row = RowAddress(target_, y) + static_cast<std::ptrdiff_t>(x) * 4;
      if (uniform_) {
        solid_(row, count, mask, first_);
      } else {
        shaded_(row, count, mask, colours);
      }
      painter_.pixelsDrawn_ += count;
    }

   private:
    VectorPainter& painter_;
    const RasterTarget& target_;
    const RoundCone& cone_;
    const uint8_t* first_;
    const uint8_t* second_;
    bool uniform_;
    double feather_;
    SolidSpanFn solid_;
    ShadedSpanFn shaded_;
  };

  // A glow: the coverage of the halo's disc times the radial profile.
  class Glow : public CoverageSink {
   public:
    // `scale_` converts a distance beyond the core into table samples: core 10 and halo 42 give
    // 1024 / 32 = 32 samples a unit. The halo must be larger than the core, or the division has no
    // usable result; DrawGlow sends the other cases to DrawCone.
    Glow(VectorPainter& painter, const RasterTarget& target, Point2 centre, double core, double halo,
         const float* table, const uint8_t colour[4])
        : painter_(painter),
          target_(target),
          cx_(centre.x),
          cy_(centre.y),
          aspect_(PixelAspectOf(target)),
          core_(core),
          scale_(kGlowSamples / (halo - core)),
          table_(table),
          colour_(colour),
          solid_(ActiveSpanKernels().solid[OpIndex(target.blend)]) {}
    void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
      uint8_t* mask = painter_.mask_.data();
      // Distances on the display.
      const double dy = (y + 0.5 - cy_) / aspect_;
      for (int32_t i = 0; i < count; ++i) {
        const double dx = x + i + 0.5 - cx_;
        // Negative within the core, where the intensity stays at 1.
        const double beyond = std::sqrt(dx * dx + dy * dy) - core_;
        double intensity = 1.0;
        if (beyond > 0.0) {
          const double position = beyond * scale_;
          // Besides ending the glow at the halo, this bounds the lookup: k is at most 1023 below,
          // so k + 1 stays within the table's 1025 entries.
          if (position >= kGlowSamples) {
            intensity = 0.0;
          } else {
            const int32_t k = static_cast<int32_t>(position);
            intensity = table_[k] + (table_[k + 1] - table_[k]) * (position - k);
          }
        }
        mask[i] = static_cast<uint8_t>(coverage[i] * intensity + 0.5);
      }
      solid_(RowAddress(target_, y) + static_cast<std::ptrdiff_t>(x) * 4, count, mask, colour_);
      painter_.pixelsDrawn_ += count;
    }

   private:
    VectorPainter& painter_;
    const RasterTarget& target_;
    double cx_, cy_, aspect_, core_, scale_;
    const float* table_;
    const uint8_t* colour_;
    SolidSpanFn solid_;
  };

  // The pieces' union, band by band: each band is filled from the pieces,
  // takes a strip's outline rows (handed in order by its sweep), has its
  // corners mended and is composited before the next begins. The outline
  // gives the coverage where every join is exact; otherwise it mends only
  // the inner corners of two neighbouring pieces whose joins (at both ends
  // of each) are arcs or corners, where it is the union's edge, and the
  // other corners are measured.
  class UnionBands : public CoverageSink {
   public:
    // The scratch must be prepared before construction, since the first band starts at its top.
    // `joins` is the number of entries in `exactJoins`, or 0 when the pieces are not a strip.
    UnionBands(VectorPainter& painter, const RasterTarget& target, const PieceSource& pieces, bool uniform, double soft,
               ConeUnion::Mode mode, const uint8_t* exactJoins, int32_t joins)
        : painter_(painter),
          scratch_(painter.union_),
          target_(target),
          pieces_(pieces),
          uniform_(uniform),
          soft_(soft),
          mode_(mode),
          exactJoins_(exactJoins),
          joins_(joins),
          next_(scratch_.Top()),
          solid_(ActiveSpanKernels().solid[OpIndex(target.blend)]),
          shaded_(ActiveSpanKernels().shaded[OpIndex(target.blend)]) {}

    // Rows must arrive from top to bottom, because a band that has been composited is not opened
    // again. The loop may pass several bands to reach y; those it passes are drawn from their
    // pieces alone.
    void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
      // Row has no result to stop the sweep with, so after a failure the remaining rows are
      // dropped and Finish reports it.
      if (failed_) return;
      while (!open_ || y >= scratch_.BandBottom()) {
        if (!NextBand()) return;
      }
      // The scratch counts columns from the left of the union's box: with Left() at 40, frame
      // column 45 is scratch column 5.
      const int32_t column = x - scratch_.Left();
      uint8_t* alpha = scratch_.Alpha(y) + column;
      if (mode_ == ConeUnion::Mode::kNearest) {
        // Pixels no piece reached are slivers of the outline's own
        // flattening, with no colour to give them.
        for (int32_t i = 0; i < count; ++i) {
          if (scratch_.Reached(y, column + i)) alpha[i] = coverage[i];
        }
        return;
      }
      for (int32_t i = 0; i < count; ++i) {
        // Pair p stands for pieces p and p + 1, whose ends are the joins p, p + 1 and p + 2. Pair
        // 3 thus needs joins 3, 4 and 5 to be exact, and a strip of at least 6 vertices; a
        // negative pair means there is no corner to mend here.
        const int32_t pair = scratch_.CornerPair(y, column + i);
        if (pair < 0 || pair + 2 >= joins_) continue;
        if (exactJoins_[pair] == 0 || exactJoins_[pair + 1] == 0 || exactJoins_[pair + 2] == 0) continue;
        // The larger value wins, so the outline can fill a corner but cannot thin what the pieces
        // already cover.
        alpha[i] = std::max(alpha[i], coverage[i]);
        // Recorded before Composite calls MendCorners on the same band, so that pixels settled by
        // the outline can be told from those still to be measured.
        scratch_.MarkMended(y, column + i);
      }
    }

    // Draws the bands the rows did not reach; false when memory ran out.
    bool Finish() {
      // Rays sweep no outline, so for them this loop draws everything. The last NextBand call
      // composites the open band before it finds none left.
      while (!failed_ && NextBand()) {
      }
      return !failed_;
    }

   private:
    // Composites the open band and fills the next; false when none is left
    // (or memory ran out).
    bool NextBand() {
      // The scratch holds one band at a time, so the finished one has to reach the frame before
      // FillBand replaces it. Clearing `open_` at once keeps a band from being composited twice
      // when no further band follows.
      if (open_) Composite();
      open_ = false;
      if (next_ >= scratch_.Bottom()) return false;
      if (!scratch_.FillBand(pieces_, next_)) {
        failed_ = true;
        return false;
      }
      // The next band starts where this one ends, so the bands follow one another without gap or
      // overlap.
      next_ = scratch_.BandBottom();
      open_ = true;
      return true;
    }

    void Composite() {
      // Must wait until the outline's rows for the band are in, since they decide which corners
      // are already mended.
      if (mode_ == ConeUnion::Mode::kCoverage) scratch_.MendCorners(pieces_);
      uint8_t* mask = painter_.mask_.data();
      for (int32_t y = scratch_.BandTop(); y < scratch_.BandBottom(); ++y) {
        // Both are columns within the union's box; a row with nothing to draw has its end at or
        // before its start.
        const int32_t begin = scratch_.RowFirst(y), end = scratch_.RowEnd(y);
        if (end <= begin) continue;
        uint8_t* row = RowAddress(target_, y) + static_cast<std::ptrdiff_t>(scratch_.Left() + begin) * 4;
        const uint8_t* alpha = scratch_.Alpha(y) + begin;
        // For rays the alpha already contains each piece's soft edge, and applying it again would
        // thin the edge twice. Otherwise the ramp goes into the painter's mask, leaving the
        // scratch alpha as it is; hard edges use that alpha directly.
        if (mode_ != ConeUnion::Mode::kLargestAlpha && soft_ > 0.0) {
          const float* inside = scratch_.Inside(y) + begin;
          for (int32_t i = 0; i < end - begin; ++i) mask[i] = SoftEdgeMask(alpha[i], inside[i], soft_);
          alpha = mask;
        }
        if (uniform_) {
          solid_(row, end - begin, alpha, scratch_.FirstColour());
        } else {
          shaded_(row, end - begin, alpha, scratch_.Colour(y) + static_cast<std::ptrdiff_t>(begin) * 4);
        }
        painter_.pixelsDrawn_ += end - begin;
      }
    }

    VectorPainter& painter_;
    ConeUnion& scratch_;
    const RasterTarget& target_;
    const PieceSource& pieces_;
    bool uniform_;
    double soft_;
    ConeUnion::Mode mode_;
    const uint8_t* exactJoins_;
    int32_t joins_;
    int32_t next_;
    bool open_ = false;
    bool failed_ = false;
    SolidSpanFn solid_;
    ShadedSpanFn shaded_;
  };
};

VectorPainter::VectorPainter() = default;
VectorPainter::~VectorPainter() = default;

// Makes room for one row: a mask byte and four colour bytes a pixel, so 640 and 2560 bytes for a
// width of 640. The buffers grow but do not shrink, and each is checked on its own, so a call
// after a failure picks up where the last one stopped.
bool VectorPainter::ReserveRows(int32_t width) {
  try {
    if (mask_.size() < static_cast<std::size_t>(width)) mask_.resize(width);
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    if (colours_.size() < bytes) colours_.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool VectorPainter::FillPolygon(const RasterTarget& target, const Point2* points, int32_t count, Rgba8 colour) {
  // Fewer than three points enclose no area, which counts as drawn rather than as a failure.
  if (!IsUsable(target) || points == nullptr || count < 3) return true;
  uint8_t premultiplied[4];
  Premultiplied(colour, target.alpha, premultiplied);
  if (premultiplied[3] == 0) return true;
  rasterizer_.Reset(0, 0, target.width, target.height);
  rasterizer_.AddPolygon(points, count);
  // This sink uses the coverage itself as the mask, so no row buffers are reserved.
  PainterSinks::Solid sink(*this, target, premultiplied);
  return rasterizer_.Sweep(sink);
}

// Draws one cone with colours that are already premultiplied. Shapes made of a single piece end
// here, including one-segment strips, lone rays and flat glows.
bool VectorPainter::DrawCone(const RasterTarget& target, const RoundCone& cone, const uint8_t first[4],
                             const uint8_t second[4], float feather) {
  const double soft = SoftEdgeOf(target, feather);
  // One visible end is enough to draw, since the ramp towards it shows.
  if (first[3] == 0 && second[3] == 0) return true;
  double left, top, right, bottom;
  // The soft edge is centred on the boundary, so half of it lies outside. A disc of radius 10 with
  // a soft edge of 6 is outlined at 13 and fades from full at 7 to nothing at 13; AddOutline below
  // must grow by the same amount, or the fade would be cut off.
  cone.Bounds(soft / 2.0, &left, &top, &right, &bottom);
  if (!MeetsFrame(target, left, top, right, bottom)) return true;
  // Compares premultiplied bytes, so different straight colours that end up equal also take the
  // simpler path.
  const bool uniform = std::memcmp(first, second, 4) == 0;
  if (!ReserveRows(target.width)) return false;
  rasterizer_.Reset(0, 0, target.width, target.height);
  cone.AddOutline(rasterizer_, soft / 2.0, 0.0, 0.0, target.width, target.height);
  if (uniform && soft <= 0.0) {
    PainterSinks::Solid sink(*this, target, first);
    return rasterizer_.Sweep(sink);
  }
  PainterSinks::Cone sink(*this, target, cone, first, second, uniform, soft);
  return rasterizer_.Sweep(sink);
}

bool VectorPainter::FillDisc(const RasterTarget& target, Point2 centre, float radius, Rgba8 colour, float feather) {
  if (!IsUsable(target)) return true;
  RoundCone cone;
  // A disc is a cone whose ends coincide. Set refuses a radius that is not finite or not above 0,
  // and nothing is drawn then.
  if (!cone.Set(centre.x, centre.y, radius, centre.x, centre.y, radius, PixelAspectOf(target))) return true;
  uint8_t premultiplied[4];
  Premultiplied(colour, target.alpha, premultiplied);
  return DrawCone(target, cone, premultiplied, premultiplied, feather);
}

bool VectorPainter::DrawStreak(const RasterTarget& target, Point2 head, Point2 tail, float headWidth, float tailWidth,
                               Rgba8 headColour, Rgba8 tailColour, float feather) {
  if (!IsUsable(target)) return true;
  RoundCone cone;
  // The head is the cone's start, so `first` must carry its colour. Widths are full widths and are
  // halved into radii; a tail width of 0 gives a pointed streak.
  if (!cone.Set(head.x, head.y, headWidth / 2.0, tail.x, tail.y, tailWidth / 2.0, PixelAspectOf(target))) {
    return true;
  }
  uint8_t first[4], second[4];
  Premultiplied(headColour, target.alpha, first);
  Premultiplied(tailColour, target.alpha, second);
  return DrawCone(target, cone, first, second, feather);
}

bool VectorPainter::DrawStrip(const RasterTarget& target, const StripVertex* vertices, int32_t count, float feather) {
  if (!IsUsable(target) || vertices == nullptr || count < 1) return true;
  for (int32_t i = 0; i < count; ++i) {
    // One bad vertex drops the whole strip, before any of the distances below are computed.
    if (!Finite(vertices[i].position) || !std::isfinite(vertices[i].width)) return true;
  }
  try {
    kept_.clear();
    kept_.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Vertices closer than kMergeDistance to the one before are merged with
  // it (the strip's last vertex keeps its place and its colour at the cap).
  bool uniform = true;
  for (int32_t i = 0; i < count; ++i) {
    // Merged vertices count too: a differing colour that is later merged away costs the faster
    // path but does not change the picture.
    if (!(vertices[i].colour == vertices[0].colour)) uniform = false;
    if (!kept_.empty()) {
      const Point2& last = vertices[kept_.back()].position;
      const double dx = static_cast<double>(vertices[i].position.x) - last.x;
      const double dy = static_cast<double>(vertices[i].position.y) - last.y;
      // The distance is taken to the last kept vertex, not the last one given, so slow movement
      // adds up: with points 0.003 apart on a line the second is merged, and the third, 0.006
      // away, is kept. Comparing squares saves the root.
      if (dx * dx + dy * dy < kMergeDistance * kMergeDistance) {
        if (i == count - 1 && kept_.size() > 1) kept_.back() = i;
        continue;
      }
    }
    kept_.push_back(i);  // capacity reserved above
  }
  const double aspect = PixelAspectOf(target);
  StripPieces pieces(vertices, kept_, target.alpha, aspect);
  // Everything merged into one point, so the strip is a disc as wide as its first vertex.
  if (kept_.size() == 1) {
    const StripVertex& v = vertices[kept_[0]];
    RoundCone cone;
    if (!cone.Set(v.position.x, v.position.y, v.width / 2.0, v.position.x, v.position.y, v.width / 2.0, aspect)) {
      return true;
    }
    uint8_t colour[4];
    Premultiplied(v.colour, target.alpha, colour);
    return DrawCone(target, cone, colour, colour, feather);
  }
  // A single segment has no inner joins, so its cone is the whole shape.
  if (kept_.size() == 2) {
    RoundCone cone;
    uint8_t first[4], second[4];
    if (!pieces.Piece(0, &cone, first, second)) return true;
    return DrawCone(target, cone, first, second, feather);
  }
  const double soft = SoftEdgeOf(target, feather);
  const int32_t kept = static_cast<int32_t>(kept_.size());
  try {
    exactJoins_.resize(static_cast<std::size_t>(kept));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (uniform && soft <= 0.0) {
    // One colour, hard edges: the outline alone, when it is exact.
    uint8_t colour[4];
    Premultiplied(vertices[0].colour, target.alpha, colour);
    if (colour[3] == 0) return true;
    rasterizer_.Reset(0, 0, target.width, target.height);
    // When this returns false the outline has been added but is not swept; DrawUnion resets the
    // rasterizer before adding its own.
    if (AddStripOutline(rasterizer_, vertices, kept_.data(), kept, 0.0, 0.0, 0.0, target.width, target.height,
                        exactJoins_.data(), aspect)) {
      PainterSinks::Solid sink(*this, target, colour);
      return rasterizer_.Sweep(sink);
    }
  }
  // Exactness depends on the width, so it is found again for the outline as grown by half the soft
  // edge. This refills `exactJoins_`, which DrawUnion hands to the bands.
  const bool exact = StripJoinsExact(vertices, kept_.data(), kept, soft / 2.0, exactJoins_.data(), aspect);
  const StripShape outline{vertices, kept_.data(), kept, exact};
  return DrawUnion(target, pieces, uniform, soft, &outline);
}

bool VectorPainter::DrawRays(const RasterTarget& target, Point2 centre, int32_t rays, float length, float width,
                             float angleDegrees, Rgba8 centreColour, Rgba8 tipColour, float feather) {
  // Length may be 0 or negative: 0 puts the tips at the centre, and a negative length points the
  // rays the opposite way.
  if (!IsUsable(target) || rays < 1 || !Finite(centre) || !std::isfinite(length) || !std::isfinite(width) ||
      !std::isfinite(angleDegrees) || !(width > 0.0f)) {
    return true;
  }
  // Limited before the angles are worked out, so a star cut down to the maximum is still evenly
  // spread.
  rays = std::min(rays, kMaxRays);
  uint8_t first[4], second[4];
  Premultiplied(centreColour, target.alpha, first);
  Premultiplied(tipColour, target.alpha, second);
  // Whole turns dropped first, so that a large angle keeps its precision.
  const double turns = static_cast<double>(angleDegrees) / 360.0;
  // The fraction lands in one turn for negative angles too: -90 degrees is -0.25 turns, less a
  // floor of -1 gives 0.75, or 270 degrees.
  const double angle = (turns - std::floor(turns)) * 2.0 * kPi;
  RayPieces pieces(centre, rays, length, width, angle, first, second, PixelAspectOf(target));
  if (rays == 1) {
    RoundCone cone;
    if (!pieces.Piece(0, &cone, first, second)) return true;
    return DrawCone(target, cone, first, second, feather);
  }
  return DrawUnion(target, pieces, centreColour == tipColour, SoftEdgeOf(target, feather), nullptr);
}

bool VectorPainter::DrawUnion(const RasterTarget& target, const PieceSource& pieces, bool uniform, double soft,
                              const StripShape* strip) {
  // Rays take the largest soft alpha of any piece. A strip takes its
  // outline's coverage when every join is exact, else the largest coverage
  // of its pieces mended at their corners; and the colour and soft edge of
  // the piece the pixel lies deepest inside, so that joins stay smooth.
  const ConeUnion::Mode mode = strip == nullptr ? ConeUnion::Mode::kLargestAlpha
                               : strip->exact   ? ConeUnion::Mode::kNearest
                                                : ConeUnion::Mode::kCoverage;
  // Sets up the scratch for these pieces; the box and bands read below depend on it.
  if (!union_.Prepare(pieces, target.width, target.height, soft, uniform, mode)) return false;
  if (union_.Empty()) return true;
  // The bands write soft-edge masks for up to a row of the union into the painter's mask.
  if (!ReserveRows(target.width)) return false;
  PainterSinks::UnionBands bands(*this, target, pieces, uniform, soft, mode, exactJoins_.data(),
                                 strip != nullptr ? strip->count : 0);
  if (strip != nullptr) {
    // The outline once for the whole strip, swept top to bottom; the bands
    // of the pieces are filled and drawn as its rows reach them.
    rasterizer_.Reset(union_.Left(), union_.Top(), union_.Right(), union_.Bottom());
    // The growth must match the one StripJoinsExact was given, or the join flags would describe
    // another outline. Passing null here keeps those flags as they are.
    AddStripOutline(rasterizer_, strip->vertices, strip->order, strip->count, soft / 2.0, union_.Left(), union_.Top(),
                    union_.Right(), union_.Bottom(), nullptr, PixelAspectOf(target));
    if (!rasterizer_.Sweep(bands)) return false;
  }
  // Draws what lies below the outline's last row, and also reports a band failure that happened
  // during the sweep.
  return bands.Finish();
}

// Keeps the table of the last falloff and rebuilds it when the value changes, so the returned
// pointer describes this falloff until the next call with another. Null means memory ran out.
const float* VectorPainter::GlowTable(double falloff) {
  if (falloff == glowFalloff_ && !glowTable_.empty()) return glowTable_.data();
  try {
    // One entry more than there are intervals, so that interpolation in the last interval has an
    // upper end.
    glowTable_.resize(kGlowSamples + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int32_t k = 0; k <= kGlowSamples; ++k) {
    // Falls from 1 at the core to 0 at the halo for any falloff above 0; with a falloff of 2 the
    // middle sample, k = 512, is 0.5 squared, or 0.25.
    glowTable_[k] = static_cast<float>(Pow(1.0 - static_cast<double>(k) / kGlowSamples, falloff));
  }
  glowFalloff_ = falloff;
  return glowTable_.data();
}

bool VectorPainter::DrawGlow(const RasterTarget& target, Point2 centre, float coreRadius, float haloRadius,
                             float falloff, Rgba8 colour) {
  if (!IsUsable(target) || !Finite(centre) || !std::isfinite(coreRadius) || !std::isfinite(haloRadius)) {
    return true;
  }
  const double core = std::max(0.0f, coreRadius);
  // A halo smaller than the core is raised to it, which leaves a plain disc of the core's size.
  const double halo = std::max<double>(core, haloRadius);
  if (!(halo > 0.0)) return true;
  uint8_t premultiplied[4];
  Premultiplied(colour, target.alpha, premultiplied);
  if (premultiplied[3] == 0) return true;
  RoundCone disc;
  if (!disc.Set(centre.x, centre.y, halo, centre.x, centre.y, halo, PixelAspectOf(target))) return true;
  // Without a usable falloff or any room between core and halo there is no profile to follow, so
  // the halo's disc is filled evenly. The negated comparison also catches a NaN falloff.
  const bool flat = !(falloff > 0.0f) || !std::isfinite(falloff) || !(halo > core);
  if (flat) return DrawCone(target, disc, premultiplied, premultiplied, 0.0f);
  double left, top, right, bottom;
  disc.Bounds(0.0, &left, &top, &right, &bottom);
  if (!MeetsFrame(target, left, top, right, bottom)) return true;
  // Fetched after the frame test, so a glow out of view does not rebuild the table.
  const float* table = GlowTable(falloff);
  if (table == nullptr || !ReserveRows(target.width)) return false;
  rasterizer_.Reset(0, 0, target.width, target.height);
  disc.AddOutline(rasterizer_, 0.0, 0.0, 0.0, target.width, target.height);
  PainterSinks::Glow sink(*this, target, centre, core, halo, table, premultiplied);
  return rasterizer_.Sweep(sink);
}

}  // namespace motes::raster
