// Exact-area coverage of filled contours: a scanline rasteriser that, for
// every edge, adds a signed cover (the height it spans in a pixel) and a
// signed area (the part of the pixel to its left, doubled) to the cells it
// crosses, then resolves each row with one running sum of the covers. No
// supersampling: the coverage of a pixel is the area of the shape inside it,
// up to the 1/256-pixel grid the vertices are held on. Winding rule
// non-zero; where two contours overlap inside one partly covered pixel the
// overlap counts twice (clamped to a full pixel), as in every rasteriser of
// this kind.
//
// The object keeps its edge list and cell buffers between shapes, so that a
// steady stream of shapes allocates nothing. Memory per shape: 20 bytes per
// edge and at most kCellBudget cells (8 bytes each) at a time; larger shapes
// are swept in bands of rows.
#pragma once

#include <cstdint>
#include <vector>

#include "model/point2.h"

namespace motes::raster {

// Receives the coverage of a shape, row by row from the top.
class CoverageSink {
 public:
  virtual ~CoverageSink() = default;
  // Pixels x .. x + count - 1 of row y (frame coordinates, inside the
  // clip), count >= 1; coverage[i] is the covered part of pixel x + i in
  // 255ths, 0 where a run passes an uncovered pixel.
  virtual void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) = 0;
};

class CoverageRasterizer {
 public:
  // Cells swept at once; a shape whose bounding box holds more is swept in
  // bands of rows.
  static constexpr int64_t kCellBudget = 1 << 18;

  // Starts a new shape clipped to the pixels [left, right) x [top, bottom).
  // An empty clip, or one wider or higher than kMaxRasterExtent, draws
  // nothing.
  void Reset(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Contours in pixel coordinates: pixel (i, j) is the square [i, i + 1) x
  // [j, j + 1), x to the right and y downwards. Every contour is closed (its
  // last point joins its first): MoveTo closes the one before, Sweep the
  // last. A coordinate that is not finite (NaN, infinite) anywhere makes
  // the whole shape draw nothing. Huge finite coordinates are clipped
  // exactly (in double precision) before they are rounded to the grid.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // One directed edge; the caller keeps the edges closed into loops (the
  // order of the edges does not matter).
  void AddLine(double x0, double y0, double x1, double y1);
  // One closed contour of `count` points.
  void AddPolygon(const Point2* points, int32_t count);

  // Makes room for shapes whose clip is at most `width` x `rows` pixels and
  // which have at most `edges` edges, so that adding and sweeping them needs
  // no memory. False when memory ran out.
  bool Reserve(int32_t width, int32_t rows, std::size_t edges);

  // False when nothing of the shape lies in the clip (or it was invalid).
  bool HasEdges() const { return valid_ && !edges_.empty(); }

  // Resolves the coverage and hands every covered run to `sink`, top row
  // first, then forgets the shape. False, with nothing handed over, when
  // memory runs out (also for the edges added before).
  bool Sweep(CoverageSink& sink);

 private:
  struct Edge {
    // 1/256 pixel from the clip's top left corner; y0 < y1.
    int32_t x0, y0, x1, y1;
    // +1 for an edge that runs downwards as drawn, -1 upwards.
    int32_t sign;
  };
  struct Cell {
    // Sums wrap modulo 2^32 (exact while fewer than 2^14 edges of the same
    // direction cross one pixel, which no sensible shape comes near).
    uint32_t cover;
    uint32_t area;
  };

  void CloseContour();
  void AddClippedEdge(double x0, double y0, double x1, double y1);
  void AddFixedEdge(double x0, double y0, double x1, double y1);
  void DepositEdge(const Edge& edge, int32_t rowBegin, int32_t rowEnd);
  void WalkRow(int32_t row, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t sign);
  void AddToCell(int32_t row, int32_t cellX, int32_t cover, int32_t area);
  void SweepRow(int32_t row, CoverageSink& sink);
  void Forget();

  // Clip in pixels.
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool valid_ = false;
  // Memory ran out while edges were added.
  bool failed_ = false;
  // Contour being built.
  bool open_ = false;
  double startX_ = 0.0, startY_ = 0.0, lastX_ = 0.0, lastY_ = 0.0;
  std::vector<Edge> edges_;
  // Bounding box of the edges, 1/256 pixel.
  int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;

  // The band being swept: cells of rows bandTop_ .. and columns cellX0_ ..
  int32_t bandTop_ = 0, cellX0_ = 0, rowCells_ = 0, rowWords_ = 0;
  // Zero between sweeps: the sweep clears every cell and bit it reads.
  std::vector<Cell> cells_;
  std::vector<uint64_t> touched_;
  std::vector<uint8_t> coverage_;
  std::vector<int32_t> active_;
};

}  // namespace motes::raster
