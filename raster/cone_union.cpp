/*
 * Draws the union of many round cone pieces into per-pixel scratch buffers, one horizontal band at
 * a time. Prepare finds the box the pieces cover, sizes the buffers and, when the box needs
 * several bands, sorts the pieces by their tops. FillBand then draws the pieces that reach one
 * band, through the rasterizer and the sink or, in kNearest mode, through ScanPiece. MendCorners
 * can follow for the same band and recomputes marked pixels. Bands have to be filled from top to
 * bottom, because pieces that end in a band are dropped from the active list.
 */
#include "raster/cone_union.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/soft_edge.h"

namespace motes::raster {

namespace {

// Edges kept in reserve for the pieces, so that drawing them once the
// first band is composited needs no memory.
constexpr std::size_t kEdgeReserve = 1 << 15;

// v held to [low, high]; NaN gives low (an empty run).
double Within(double v, int32_t low, int32_t high) {
  // The negated test is what sends NaN to low: written as v <= low, it would let NaN through to
  // the second line, which returns high. Callers rely on the result being in range before they
  // cast it to an integer.
  if (!(v > low)) return low;
  return v < high ? v : high;
}

}  // namespace

// One piece into the band.
class ConeUnionSink : public CoverageSink {
 public:
  ConeUnionSink(ConeUnion& scratch, int32_t index, const RoundCone& cone, const uint8_t first[4],
                const uint8_t second[4])
      : scratch_(scratch), index_(index), cone_(cone), first_(first), second_(second) {}

  // Merges one run of a piece's coverage into the band. Overlap keeps the larger value instead of
  // adding, so two pieces covering a pixel at 100 leave 100. With a single colour and no feather,
  // a fully covered pixel needs neither distance nor normal and skips Evaluate.
  void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
    const int32_t column = x - scratch_.x0_;
    const std::size_t base = scratch_.Offset(y) + static_cast<std::size_t>(column);
    uint8_t* alpha = scratch_.alpha_.data() + base;
    const bool largest = scratch_.mode_ == ConeUnion::Mode::kLargestAlpha;
    const double feather = scratch_.feather_;
    const bool plain = scratch_.uniform_ && feather <= 0.0;
    const double cy = y + 0.5;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t c = coverage[i];
      if (c == 0) continue;
      const bool part = !largest && c != 255;
      if (plain && !part) {
        alpha[i] = std::max(alpha[i], c);
        continue;
      }
      double inside, along, normal[2];
      cone_.Evaluate(x + i + 0.5, cy, &inside, &along, part ? normal : nullptr);
      if (part) NotePart(base + static_cast<std::size_t>(i), normal, inside, c);
      const uint8_t m = largest ? SoftEdgeMask(c, inside, feather) : c;
      if (m == 0) continue;
      if (!plain) {
        // This has to come before alpha is raised below: a nonzero alpha here still means that an
        // earlier piece reached the pixel.
        scratch_.KeepDeepest(base + static_cast<std::size_t>(i), alpha[i] != 0, inside, along, first_, second_);
      }
      alpha[i] = std::max(alpha[i], m);
    }
    const int32_t row = y - scratch_.bandTop_;
    // Each row remembers the columns touched so far, which lets ClearBand wipe just those and
    // MendCorners visit just those.
    scratch_.rowFirst_[row] = std::min(scratch_.rowFirst_[row], column);
    scratch_.rowEnd_[row] = std::max(scratch_.rowEnd_[row], column + count);
  }

 private:
  // Edges meeting at more than this angle (radians) make a corner: below
  // it the largest coverage is within a level of the union's.
  static constexpr double kCornerCosine = 0.99995;  // cos 0.01
  // Edges this close (pixels) at the centre are the same edge there.
  static constexpr double kSameEdge = 1.0 / 64.0;

  // The first piece's edge at the pixel's centre: its outward normal, its
  // distance, its coverage. A later piece whose edge there turns away from
  // it makes a corner; so does one on the same edge at the centre (the
  // shared circle of a join) that covers the pixel differently, for their
  // edges part within the pixel.
  void NotePart(std::size_t at, const double normal[2], double inside, uint8_t coverage) {
    uint8_t& count = scratch_.partial_[at];
    float* first = scratch_.normal_.data() + at * 3;
    if (count == 0) {
      first[0] = static_cast<float>(normal[0]);
      first[1] = static_cast<float>(normal[1]);
      first[2] = static_cast<float>(inside);
      scratch_.firstCoverage_[at] = coverage;
    } else {
      // The dot product serves as the cosine of the angle between the edges, which holds only
      // while the normals have unit length.
      const bool turned = first[0] * normal[0] + first[1] * normal[1] < kCornerCosine;
      // A difference of up to 2 levels still passes as the same edge: 120 against 122 is no
      // corner, 120 against 123 is one.
      const bool parting =
          std::fabs(first[2] - inside) < kSameEdge && std::abs(scratch_.firstCoverage_[at] - coverage) > 2;
      if (turned || parting) scratch_.corner_[at] = ConeUnion::kCorner;
    }
    if (count < ConeUnion::kMaxParts) scratch_.parts_[at * ConeUnion::kMaxParts + count] = index_;
    // The count stops at kMaxParts + 1. That last value tells MendCorners that the stored list is
    // incomplete and the whole band must be searched, and stopping there also keeps the byte from
    // wrapping.
    if (count <= ConeUnion::kMaxParts) ++count;
  }

  ConeUnion& scratch_;
  int32_t index_;
  // The cone and both colours belong to the caller and must outlive the sweep that uses this sink.
  const RoundCone& cone_;
  const uint8_t* first_;
  const uint8_t* second_;
};

// Returns false when the memory cannot be had, with the box closed to zero width. Having nothing
// to draw counts as success and also leaves an empty box, so a true result alone does not mean
// there are bands to fill.
bool ConeUnion::Prepare(const PieceSource& pieces, int32_t width, int32_t height, double feather, bool uniform,
                        Mode mode) {
  // This must run before the fields below change: it uses the previous box width, band and mode to
  // find the cells the last band wrote.
  ClearBand();
  feather_ = feather;
  uniform_ = uniform;
  mode_ = mode;
  x0_ = y0_ = x1_ = y1_ = 0;
  bandTop_ = bandBottom_ = 0;
  // Half the feather widens a piece on each side, so a feather of 3 adds 1.5 pixels. FillBand,
  // ScanPiece and MendCorners derive the same value; if one differed, pieces would be culled or
  // measured against another outline than the one drawn.
  const double grow = feather / 2.0;
  const int32_t count = pieces.Count();
  RoundCone cone;
  uint8_t first[4], second[4];
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    // A piece is skipped only when the fourth colour byte is zero at both ends; one visible end is
    // enough to keep it. FillBand applies the same test.
    if (!pieces.Piece(i, &cone, first, second) || (first[3] == 0 && second[3] == 0)) continue;
    if (!any) std::memcpy(firstColour_, first, 4);
    any = true;
    double l, t, r, b;
    cone.Bounds(grow, &l, &t, &r, &b);
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  // Rejects a box wholly outside the frame before any bound is cast: in a frame 100 wide, a left
  // bound of 100 leaves nothing to draw. Bounds still at their infinite start values fail here
  // too.
  if (!any || !(right > 0.0 && bottom > 0.0 && left < width && top < height)) return true;
  x0_ = static_cast<int32_t>(std::max(0.0, std::floor(left)));
  y0_ = static_cast<int32_t>(std::max(0.0, std::floor(top)));
  x1_ = static_cast<int32_t>(std::min<double>(width, std::ceil(right)));
  y1_ = static_cast<int32_t>(std::min<double>(height, std::ceil(bottom)));
  if (Empty()) return true;
  const int32_t boxWidth = x1_ - x0_, boxHeight = y1_ - y0_;
  // The band takes as many rows as the cell budget allows, but at least one and at most the whole
  // box. A budget of 1000 cells and a box 300 wide, for instance, would give 3 rows.
  bandRows_ = static_cast<int32_t>(std::clamp<int64_t>(kScratchBudget / boxWidth, 1, boxHeight));
  banded_ = bandRows_ < boxHeight;
  const std::size_t cells = static_cast<std::size_t>(bandRows_) * boxWidth;
  try {
    // Buffers only grow, so old contents stay in them. The alpha, part count and corner cells must
    // be zero before a band is drawn, which the ClearBand call at the top has seen to.
    if (alpha_.size() < cells) alpha_.resize(cells);
    if (inside_.size() < cells) inside_.resize(cells);
    if (!uniform && colour_.size() < cells * 4) colour_.resize(cells * 4);
    if (mode != Mode::kLargestAlpha && partial_.size() < cells) partial_.resize(cells);
    if (mode == Mode::kCoverage) {
      if (corner_.size() < cells) corner_.resize(cells);
      if (parts_.size() < cells * kMaxParts) parts_.resize(cells * kMaxParts);
      if (normal_.size() < cells * 3) normal_.resize(cells * 3);
      if (firstCoverage_.size() < cells) firstCoverage_.resize(cells);
    }
    // First at the box width and end at 0 make an empty run, which the min and max updates then
    // widen.
    rowFirst_.assign(static_cast<std::size_t>(bandRows_), boxWidth);
    rowEnd_.assign(static_cast<std::size_t>(bandRows_), 0);
    order_.clear();
    if (banded_) order_.reserve(static_cast<std::size_t>(count));
    if (mode == Mode::kCoverage) {
      bandPieces_.clear();
      // Reserving for the full piece count here means the later push_back calls cannot run out of
      // memory halfway through a band.
      bandPieces_.reserve(static_cast<std::size_t>(count));
      cornerCones_.reserve(static_cast<std::size_t>(count));
      chords_.reserve(static_cast<std::size_t>(count) * 2);
    }
    if (!rasterizer_.Reserve(boxWidth, bandRows_, kEdgeReserve)) {
      x1_ = x0_;
      return false;
    }
  } catch (const std::bad_alloc&) {
    x1_ = x0_;
    return false;
  }
  if (banded_) {
    for (int32_t i = 0; i < count; ++i) {
      // A piece the source refuses keeps its top at +infinity, sorts to the end and is never
      // admitted to a band.
      double l = 0.0, t = INFINITY, r = 0.0, b = -INFINITY;
      if (pieces.Piece(i, &cone, first, second)) cone.Bounds(grow, &l, &t, &r, &b);
      order_.push_back({t, b, i});  // capacity reserved above
    }
    std::sort(order_.begin(), order_.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
  }
  active_ = next_ = 0;
  return true;
}

// Zeroes only the columns each row of the band touched and marks the rows empty again. The
// distance and colour buffers are left alone, since the flag passed to KeepDeepest, not their
// contents, tells whether a pixel was reached.
void ConeUnion::ClearBand() {
  const int32_t boxWidth = x1_ - x0_;
  for (int32_t row = 0; row < bandBottom_ - bandTop_; ++row) {
    const int32_t first = rowFirst_[row], end = rowEnd_[row];
    if (end > first) {
      const std::size_t at = static_cast<std::size_t>(row) * boxWidth + first;
      std::memset(alpha_.data() + at, 0, static_cast<std::size_t>(end - first));
      if (mode_ != Mode::kLargestAlpha) std::memset(partial_.data() + at, 0, static_cast<std::size_t>(end - first));
      if (mode_ == Mode::kCoverage) std::memset(corner_.data() + at, 0, static_cast<std::size_t>(end - first));
    }
    rowFirst_[row] = boxWidth;
    rowEnd_[row] = 0;
  }
}

// The kNearest way of drawing: no coverage is computed, and each pixel in the piece's extent is
// offered to KeepDeepest with its distance at the pixel centre. The part count buffer serves here
// as a plain reached flag.
void ConeUnion::ScanPiece(const RoundCone& cone, const uint8_t first[4], const uint8_t second[4]) {
  const double grow = feather_ / 2.0;
  double l, t, r, b;
  cone.Bounds(grow, &l, &t, &r, &b);
  // Rounding outward keeps rows that are only partly touched: bounds of 2.3 and 4.1 give rows 2, 3
  // and 4.
  const int32_t rowFrom = static_cast<int32_t>(std::floor(Within(t, bandTop_, bandBottom_)));
  const int32_t rowTo = static_cast<int32_t>(std::ceil(Within(b, bandTop_, bandBottom_)));
  for (int32_t y = rowFrom; y < rowTo; ++y) {
    if (!cone.Extent(y, y + 1.0, grow, &l, &r)) continue;
    // A row's extent can lie far beside the box (a long thin piece that
    // only clips the frame's corner): held to the box before it becomes
    // a pixel index.
    const int32_t from = static_cast<int32_t>(std::floor(Within(l, x0_, x1_)));
    const int32_t to = static_cast<int32_t>(std::ceil(Within(r, x0_, x1_)));
    if (to <= from) continue;
    const std::size_t base = Offset(y) + static_cast<std::size_t>(from - x0_);
    RoundCone::RowWalker walker(cone, from + 0.5, y + 0.5);
    uint8_t* reached = partial_.data() + base;
    for (int32_t i = 0; i < to - from; ++i) {
      double inside, along;
      walker.At(i, &inside, &along);
      // The flag is read before it is set on the next line; the other way round, the first piece
      // would look like a later one.
      KeepDeepest(base + static_cast<std::size_t>(i), reached[i] != 0, inside, along, first, second);
      reached[i] = 1;
    }
    const int32_t row = y - bandTop_;
    rowFirst_[row] = std::min(rowFirst_[row], from - x0_);
    rowEnd_[row] = std::max(rowEnd_[row], to - x0_);
  }
}

// Needs a successful Prepare and, when banded, tops that advance by bandRows_. A false result
// means a sweep failed and the band is incomplete.
bool ConeUnion::FillBand(const PieceSource& pieces, int32_t top) {
  ClearBand();
  bandPieces_.clear();
  bandTop_ = top;
  bandBottom_ = std::min(y1_, top + bandRows_);
  const double grow = feather_ / 2.0;
  RoundCone cone;
  uint8_t first[4], second[4];
  auto draw = [&](int32_t index) {
    // True here means nothing to draw, not an error; the lambda reports false only for a failed
    // sweep.
    if (!pieces.Piece(index, &cone, first, second) || (first[3] == 0 && second[3] == 0)) return true;
    double l, t, r, b;
    cone.Bounds(grow, &l, &t, &r, &b);
    if (b <= bandTop_ || t >= bandBottom_ || r <= x0_ || l >= x1_) return true;
    if (mode_ == Mode::kCoverage) bandPieces_.push_back({l, t, r, b, index});  // capacity reserved
    if (mode_ == Mode::kNearest) {
      ScanPiece(cone, first, second);
      return true;
    }
    rasterizer_.Reset(x0_, bandTop_, x1_, bandBottom_);
    cone.AddOutline(rasterizer_, grow, x0_, bandTop_, x1_, bandBottom_);
    ConeUnionSink sink(*this, index, cone, first, second);
    return rasterizer_.Sweep(sink);
  };
  if (!banded_) {
    for (int32_t i = 0; i < pieces.Count(); ++i) {
      if (!draw(i)) return false;
    }
    return true;
  }
  while (next_ < order_.size() && order_[next_].top < bandBottom_) order_[active_++] = order_[next_++];
  // One array holds both lists: the active pieces in front of active_, the ones not yet begun from
  // next_ on. As active_ never passes next_, moving an entry forward overwrites only used slots.
  // With bands of 10 rows from 0, a piece from 5 to 25 is drawn in three bands and dropped after
  // the third, since 25 does not exceed 30.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < active_; ++k) {
    const Span span = order_[k];
    if (span.bottom <= bandTop_) continue;
    if (!draw(span.index)) return false;
    if (span.bottom > bandBottom_) order_[kept++] = span;
  }
  active_ = kept;
  return true;
}

// The largest coverage falls short where edges of different pieces share a pixel: two pieces
// filling its left and right halves leave about 128 each, though together they cover it. For
// marked pixels this measures the union along kCornerRows sample lines and only raises alpha. It
// relies on the part lists FillBand gathers in kCoverage mode for the same band.
void ConeUnion::MendCorners(const PieceSource& pieces) {
  const double grow = feather_ / 2.0;
  int64_t budget = kCornerBudget;
  uint8_t first[4], second[4];
  for (int32_t y = bandTop_; y < bandBottom_; ++y) {
    const int32_t end = RowEnd(y);
    for (int32_t column = RowFirst(y); column < end; ++column) {
      const std::size_t at = Offset(y) + static_cast<std::size_t>(column);
      if (corner_[at] != kCorner || alpha_[at] == 255) continue;
      const double x0 = x0_ + column, x1 = x0 + 1.0;
      // The pieces that may reach the pixel.
      cornerCones_.clear();
      RoundCone cone;
      if (partial_[at] <= kMaxParts) {
        for (int32_t k = 0; k < partial_[at]; ++k) {
          pieces.Piece(parts_[at * kMaxParts + k], &cone, first, second);
          cornerCones_.push_back(cone);  // capacity reserved
        }
      } else {
        budget -= static_cast<int64_t>(bandPieces_.size());
        // The search itself is charged to the budget. Once negative, the budget stays so, and the
        // remaining corners keep their largest coverage.
        if (budget < 0) break;
        for (const BandPiece& piece : bandPieces_) {
          if (piece.right > x0 && piece.left < x1 && piece.bottom > y && piece.top < y + 1.0 &&
              pieces.Piece(piece.index, &cone, first, second)) {
            cornerCones_.push_back(cone);  // capacity reserved
          }
        }
      }
      const int64_t cost = static_cast<int64_t>(cornerCones_.size()) * kCornerRows;
      // Skips only this pixel, because a later one with fewer pieces may still fit the budget.
      if (cost > budget) continue;
      budget -= cost;
      double covered = 0.0;
      for (int32_t j = 0; j < kCornerRows; ++j) {
        const double sy = y + (j + 0.5) / kCornerRows;
        // The chords within the pixel, in order of their left ends.
        chords_.clear();
        for (const RoundCone& piece : cornerCones_) {
          double l, r;
          if (!piece.Chord(sy, grow, &l, &r)) continue;
          l = std::max(l, x0);
          r = std::min(r, x1);
          if (r <= l) continue;
          chords_.push_back(l);  // capacity reserved: two per piece
          chords_.push_back(r);
          // An insertion step over pairs, so a chord's two ends move together. The index is
          // unsigned, which is why p >= 2 is tested before p - 2 is used.
          for (std::size_t p = chords_.size() - 2; p >= 2 && chords_[p - 2] > l; p -= 2) {
            std::swap(chords_[p - 2], chords_[p]);
            std::swap(chords_[p - 1], chords_[p + 1]);
          }
        }
        // Everything left of reach is already counted, so overlap counts once: chords 0.1 to 0.6
        // and 0.4 to 0.9 add 0.5 and 0.3, together 0.8.
        double reach = x0;
        for (std::size_t k = 0; k < chords_.size(); k += 2) {
          const double from = std::max(reach, chords_[k]);
          if (chords_[k + 1] > from) {
            covered += chords_[k + 1] - from;
            reach = chords_[k + 1];
          }
        }
      }
      // The mean covered width lies between 0 and 1 and is rounded to a level: 0.8 gives 204.5,
      // stored as 204. The cap at 255 holds a full pixel, which comes to 255.5, within the byte.
      const double value = covered / kCornerRows * 255.0 + 0.5;
      alpha_[at] = std::max(alpha_[at], static_cast<uint8_t>(std::min(255.0, value)));
    }
  }
}

}  // namespace motes::raster
