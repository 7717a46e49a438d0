// Scratch for drawing many round cones (a strip's segments, a star's rays)
// as one shape: each pixel learns, over all pieces, the largest alpha a
// piece gives it and the piece it lies deepest inside with that piece's
// colour there. The alpha is the coverage times the soft edge
// (kLargestAlpha), or the bare coverage (kCoverage, for strips, whose soft
// edge is taken later from the deepest piece). In kNearest (strips whose
// outline gives their coverage) the pieces are not rasterised: each is
// scanned over the pixels its rows reach, for the deepest piece and its
// colour only; the outline then writes its coverage as the alpha of the
// pixels reached. One band of rows at a time, so the memory stays
// within kScratchBudget pixels (57 bytes each at most) for any size; pieces are taken in the order
// of their tops, so a long strip costs each band only the pieces it meets.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/coverage_rasterizer.h"
#include "raster/round_cone.h"
#include "raster/soft_edge.h"

namespace motes::raster {

// The pieces, built one at a time on request, so that a long strip needs no
// storage per piece.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  virtual int32_t Count() const = 0;
  // The cone of piece `index` and its premultiplied colours at the cone's
  // two ends; false for a piece with nothing to draw.
  virtual bool Piece(int32_t index, RoundCone* cone, uint8_t first[4], uint8_t second[4]) const = 0;
};

class ConeUnion {
 public:
  static constexpr int64_t kScratchBudget = 1 << 16;
  enum class Mode : int32_t { kLargestAlpha, kCoverage, kNearest };

  // Takes the pieces' bounds (grown by half the feather) within a frame of
  // width x height. False when memory ran out; Empty() when nothing shows.
  bool Prepare(const PieceSource& pieces, int32_t width, int32_t height, double feather, bool uniform, Mode mode);
  bool Empty() const { return x1_ <= x0_ || y1_ <= y0_; }
  // The frame box the pieces cover, and the rows of a band.
  int32_t Left() const { return x0_; }
  int32_t Top() const { return y0_; }
  int32_t Right() const { return x1_; }
  int32_t Bottom() const { return y1_; }
  int32_t BandRows() const { return bandRows_; }
  // The colour of the first piece that draws (for uniform unions).
  const uint8_t* FirstColour() const { return firstColour_; }

  // Clears the previous band and draws every piece into rows [top, top +
  // BandRows()) of the box; bands go top to bottom. False when memory ran
  // out.
  bool FillBand(const PieceSource& pieces, int32_t top);
  int32_t BandTop() const { return bandTop_; }
  int32_t BandBottom() const { return bandBottom_; }

  // Row y of the band: the columns touched (box-relative, empty when
  // first >= end), then per pixel from column 0 of the box the alpha (0
  // where no piece reached), the distance inside the deepest piece (with a
  // soft edge or colours), and its premultiplied colour (4 bytes, not
  // uniform only).
  int32_t RowFirst(int32_t y) const { return rowFirst_[y - bandTop_]; }
  int32_t RowEnd(int32_t y) const { return rowEnd_[y - bandTop_]; }
  uint8_t* Alpha(int32_t y) { return alpha_.data() + Offset(y); }
  // kNearest: whether a piece reached the pixel.
  bool Reached(int32_t y, int32_t column) const { return partial_[Offset(y) + static_cast<std::size_t>(column)] != 0; }
  // kCoverage only. A pixel where pieces cover it in part with edges that
  // meet at an angle is a corner, whose coverage the largest of theirs
  // understates. CornerPair gives i for a corner of exactly two
  // neighbouring pieces (i, i + 1), which the strip's outline mends where
  // their join is exact (see VectorPainter); -1 otherwise.
  int32_t CornerPair(int32_t y, int32_t column) const {
    const std::size_t at = Offset(y) + static_cast<std::size_t>(column);
    if (corner_[at] != kCorner || partial_[at] != 2) return -1;
    const int32_t* parts = parts_.data() + at * kMaxParts;
    if (parts[1] != parts[0] + 1 && parts[0] != parts[1] + 1) return -1;
    return std::min(parts[0], parts[1]);
  }
  // A corner the strip's outline has mended.
  void MarkMended(int32_t y, int32_t column) { corner_[Offset(y) + static_cast<std::size_t>(column)] = kMended; }
  // Measures the union at every other corner of the band on kCornerRows
  // rows of the pixel, each row's chords of the pieces exact: within 2
  // levels. A corner shared by more than kMaxParts pieces takes every piece
  // of the band whose bounds hold it, while kCornerBudget steps per band
  // last (a piece looked at or a chord measured is a step; the largest
  // coverage stays beyond).
  void MendCorners(const PieceSource& pieces);
  const float* Inside(int32_t y) const { return inside_.data() + Offset(y); }
  const uint8_t* Colour(int32_t y) const { return colour_.data() + Offset(y) * 4; }

 private:
  friend class ConeUnionSink;
  // The piece a pixel lies deepest inside so far, and its colour there;
  // `reached` tells whether any piece came before.
  void KeepDeepest(std::size_t at, bool reached, double inside, double along, const uint8_t first[4],
                   const uint8_t second[4]) {
    const float key = static_cast<float>(inside);
    if (!reached || key > inside_[at]) {
      inside_[at] = key;
      if (!uniform_) LerpPremultiplied(first, second, along, colour_.data() + at * 4);
    }
  }
  struct Span {
    double top, bottom;
    int32_t index;
  };
  std::size_t Offset(int32_t y) const {
    return static_cast<std::size_t>(y - bandTop_) * static_cast<std::size_t>(x1_ - x0_);
  }
  void ClearBand();
  // kNearest: one piece over the rows and columns of the band it reaches.
  void ScanPiece(const RoundCone& cone, const uint8_t first[4], const uint8_t second[4]);

  // Pieces remembered per pixel that cover it in part; a count above this
  // means more.
  static constexpr int32_t kMaxParts = 8;
  // Sample rows of a corner pixel (2 levels: half of 1/64 of 255 is 2).
  static constexpr int32_t kCornerRows = 64;
  static constexpr int64_t kCornerBudget = int64_t{1} << 22;
  // corner_ values.
  static constexpr uint8_t kCorner = 1, kMended = 2;

  CoverageRasterizer rasterizer_;
  double feather_ = 0.0;
  bool uniform_ = true;
  Mode mode_ = Mode::kLargestAlpha;
  int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, bandRows_ = 1;
  int32_t bandTop_ = 0, bandBottom_ = 0;
  bool banded_ = false;
  uint8_t firstColour_[4] = {0, 0, 0, 0};
  // Zero between bands: each band clears what it touched.
  std::vector<uint8_t> alpha_;
  std::vector<float> inside_;
  std::vector<uint8_t> colour_;
  // kCoverage: per pixel the pieces covering it in part (count, up to
  // kMaxParts of them), the first one's nearest edge (outward normal and
  // distance) and coverage, and whether the pixel is a corner.
  std::vector<uint8_t> partial_;
  std::vector<int32_t> parts_;
  std::vector<float> normal_;
  std::vector<uint8_t> firstCoverage_;
  std::vector<uint8_t> corner_;
  // The pieces drawn into the band with their bounds, and room for a
  // corner's pieces and chords.
  struct BandPiece {
    double left, top, right, bottom;
    int32_t index;
  };
  std::vector<BandPiece> bandPieces_;
  std::vector<RoundCone> cornerCones_;
  std::vector<double> chords_;
  std::vector<int32_t> rowFirst_, rowEnd_;
  // Pieces by top; [0, active_) still open, [next_, ...) not yet reached.
  std::vector<Span> order_;
  std::size_t active_ = 0, next_ = 0;
};

}  // namespace motes::raster
