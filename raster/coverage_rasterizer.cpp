#include "raster/coverage_rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/raster_target.h"

namespace motes::raster {

namespace {

constexpr int32_t kGridShift = 8;          // grid steps per pixel, as a power of two
constexpr int32_t kOne = 1 << kGridShift;  // grid steps per pixel
constexpr int32_t kGridMask = kOne - 1;

// The cell (pixel column or row) holding a grid coordinate, and the
// coordinate's place within it (0 .. kOne - 1); floor and remainder, also
// for negative coordinates (arithmetic shift, two's complement mask).
inline int32_t CellOf(int32_t grid) { return grid >> kGridShift; }
inline int32_t InCell(int32_t grid) { return grid & kGridMask; }
constexpr int64_t kFullArea = 2 * kOne * kOne;  // a fully covered cell, doubled

// The touched-cell bits of a row, one per cell, kWordCells to a word.
constexpr int32_t kWordCells = 64;
inline std::size_t WordsFor(std::size_t cells) { return (cells + kWordCells - 1) / kWordCells; }

// floor(n / d) for d > 0.
inline int64_t FloorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// n / d rounded to nearest (halves upwards), d > 0.
inline int64_t RoundDiv(int64_t n, int64_t d) { return FloorDiv(2 * n + d, 2 * d); }

// RoundDiv(n + k * step, d) for k = 0, 1, 2, ...: the quotient and the
// remainder carried from one to the next, exactly the same values without a
// division per step.
class RoundingStepper {
 public:
  RoundingStepper(int64_t n, int64_t d, int64_t step) : d_(2 * d) {
    const int64_t numerator = 2 * n + d;
    q_ = FloorDiv(numerator, d_);
    rem_ = numerator - q_ * d_;
    qs_ = FloorDiv(2 * step, d_);
    rs_ = 2 * step - qs_ * d_;
  }
  int64_t Value() const { return q_; }
  void Next() {
    q_ += qs_;
    rem_ += rs_;
    if (rem_ >= d_) {
      rem_ -= d_;
      ++q_;
    }
  }

 private:
  int64_t d_, q_, rem_, qs_, rs_;
};

// Coverage in 255ths of a cell whose doubled signed area is `value`
// (non-zero rule: the magnitude, a full pixel at most).
inline uint8_t Resolve(uint32_t wrapped) {
  const int64_t value = static_cast<int32_t>(wrapped);
  const int64_t magnitude = value < 0 ? -value : value;
  if (magnitude >= kFullArea) return 255;
  return static_cast<uint8_t>((magnitude * 255 + kFullArea / 2) / kFullArea);
}

}  // namespace

void CoverageRasterizer::Reset(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  edges_.clear();
  open_ = false;
  failed_ = false;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  const int64_t width = static_cast<int64_t>(right) - left;
  const int64_t height = static_cast<int64_t>(bottom) - top;
  valid_ = width >= 1 && height >= 1 && width <= kMaxRasterExtent && height <= kMaxRasterExtent;
  minX_ = minY_ = INT32_MAX;
  maxX_ = maxY_ = INT32_MIN;
}

bool CoverageRasterizer::Reserve(int32_t width, int32_t rows, std::size_t edges) {
  if (width < 1 || rows < 1 || width > kMaxRasterExtent || rows > kMaxRasterExtent) return true;
  // A shape in such a clip spans at most width + 1 cell columns (the last
  // one the clip's right side) and `rows` rows, and a band holds at most
  // kCellBudget cells or one row.
  const std::size_t columns = static_cast<std::size_t>(width) + 1;
  const std::size_t budget = static_cast<std::size_t>(kCellBudget);
  const std::size_t cells = std::min<std::size_t>(rows * columns, budget + columns);
  const std::size_t words =
      std::min<std::size_t>(rows * WordsFor(columns), budget / kWordCells + std::min<std::size_t>(rows, budget) + 1);
  try {
    if (cells_.size() < cells) cells_.resize(cells);
    if (touched_.size() < words) touched_.resize(words);
    if (coverage_.size() < columns) coverage_.resize(columns);
    edges_.reserve(edges);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CoverageRasterizer::MoveTo(double x, double y) {
  CloseContour();
  if (!std::isfinite(x) || !std::isfinite(y)) {
    valid_ = false;
    return;
  }
  startX_ = lastX_ = x;
  startY_ = lastY_ = y;
  open_ = true;
}

void CoverageRasterizer::LineTo(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    valid_ = false;
    return;
  }
  if (!open_) {
    MoveTo(x, y);
    return;
  }
  if (valid_) AddClippedEdge(lastX_, lastY_, x, y);
  lastX_ = x;
  lastY_ = y;
}

void CoverageRasterizer::AddLine(double x0, double y0, double x1, double y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    valid_ = false;
    return;
  }
  if (valid_) AddClippedEdge(x0, y0, x1, y1);
}

void CoverageRasterizer::AddPolygon(const Point2* points, int32_t count) {
  if (points == nullptr || count < 1) return;
  MoveTo(points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) LineTo(points[i].x, points[i].y);
  CloseContour();
}

void CoverageRasterizer::CloseContour() {
  if (!open_) return;
  if (valid_) AddClippedEdge(lastX_, lastY_, startX_, startY_);
  open_ = false;
}

// Clipping keeps the winding of every point inside the clip: parts above
// or below it are dropped (a row's coverage depends only on the edges
// within the row), parts to its left or right are moved onto its left or
// right side as vertical edges (which still wind around every point to
// their right). A crossing is put exactly on the clip's side with its
// other coordinate from the slope, and each piece's side of the clip
// follows from the order of the crossings, never from coordinates computed
// on the way: with ends 1e30 away those carry errors far larger than the
// clip.
void CoverageRasterizer::AddClippedEdge(double x0, double y0, double x1, double y1) {
  const double top = top_, bottom = bottom_, left = left_, right = right_;
  if (y0 == y1) return;
  if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
  // Both ends in the clip's rows, each from the original end points so that
  // the two ends are computed alike.
  const double dx = x1 - x0, dy = y1 - y0;
  double ax = x0, ay = y0, bx = x1, by = y1;
  auto xAt = [&](double y) { return x0 + (y - y0) / dy * dx; };
  if (ay < top || ay > bottom) {
    ay = std::clamp(ay, top, bottom);
    ax = xAt(ay);
  }
  if (by < top || by > bottom) {
    by = std::clamp(by, top, bottom);
    bx = xAt(by);
  }
  auto region = [&](double x) { return x < left ? -1 : x > right ? 1 : 0; };
  const int32_t regionA = region(ax), regionB = region(bx);
  auto onSide = [&](int32_t r, double x) { return r < 0 ? left : r > 0 ? right : x; };
  if (regionA == regionB) {
    AddFixedEdge(onSide(regionA, ax), ay, onSide(regionB, bx), by);
    return;
  }
  // The sides crossed, in order from a to b, and the height at each.
  const double slope = (by - ay) / (bx - ax);
  const double lowY = std::min(ay, by), highY = std::max(ay, by);
  double px = onSide(regionA, ax), py = ay;
  int32_t current = regionA;
  const int32_t step = regionB > regionA ? 1 : -1;
  while (current != regionB) {
    const int32_t next = current + step;
    // Leaving region `current` towards `next` crosses this side.
    const double side = (current < 0 || next < 0) ? left : right;
    const double qy = std::clamp(ay + (side - ax) * slope, lowY, highY);
    AddFixedEdge(onSide(current, px), py, side, qy);
    px = side;
    py = qy;
    current = next;
  }
  AddFixedEdge(px, py, onSide(regionB, bx), by);
}

void CoverageRasterizer::AddFixedEdge(double x0, double y0, double x1, double y1) {
  // Inside the clip now: at most 2^20 pixels, 2^28 grid steps.
  auto grid = [](double v, double origin) { return static_cast<int32_t>(std::floor((v - origin) * kOne + 0.5)); };
  Edge edge{grid(x0, left_), grid(y0, top_), grid(x1, left_), grid(y1, top_), 1};
  if (edge.y0 == edge.y1) return;
  if (edge.y0 > edge.y1) {
    std::swap(edge.x0, edge.x1);
    std::swap(edge.y0, edge.y1);
    edge.sign = -1;
  }
  try {
    edges_.push_back(edge);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return;
  }
  minX_ = std::min({minX_, edge.x0, edge.x1});
  maxX_ = std::max({maxX_, edge.x0, edge.x1});
  minY_ = std::min(minY_, edge.y0);
  maxY_ = std::max(maxY_, edge.y1);
}

void CoverageRasterizer::AddToCell(int32_t row, int32_t cellX, int32_t cover, int32_t area) {
  const int32_t x = cellX - cellX0_;
  const std::size_t at = static_cast<std::size_t>(row - bandTop_) * rowCells_ + x;
  Cell& cell = cells_[at];
  cell.cover += static_cast<uint32_t>(cover);
  cell.area += static_cast<uint32_t>(area);
  // x >= 0: a cell of this row's span.
  touched_[static_cast<std::size_t>(row - bandTop_) * rowWords_ + x / kWordCells] |= uint64_t{1} << (x % kWordCells);
}

// One row's piece of an edge, from (xa, ya) to (xb, yb) with ya < yb
// measured from the row's top (0 .. 256): a cover and an area for every
// cell it passes, split where it crosses a cell's side.
void CoverageRasterizer::WalkRow(int32_t row, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t sign) {
  const int32_t cellA = CellOf(xa), cellB = CellOf(xb);
  if (cellA == cellB) {
    const int32_t dy = yb - ya;
    AddToCell(row, cellA, sign * dy, sign * (InCell(xa) + InCell(xb)) * dy);
    return;
  }
  // The height where the piece crosses each cell side: ya + (side - xa)
  // * dy / dx rounded, stepped from side to side.
  const int64_t dx = static_cast<int64_t>(xb) - xa, dy = yb - ya;
  int32_t y = ya;
  if (dx > 0) {
    RoundingStepper crossing((static_cast<int64_t>(cellA + 1) * kOne - xa) * dy, dx, kOne * dy);
    int32_t enter = InCell(xa);
    for (int32_t cell = cellA; cell < cellB; ++cell, crossing.Next()) {
      const int32_t ySide = ya + static_cast<int32_t>(crossing.Value());
      if (ySide != y) AddToCell(row, cell, sign * (ySide - y), sign * (enter + kOne) * (ySide - y));
      y = ySide;
      enter = 0;
    }
    if (yb != y) AddToCell(row, cellB, sign * (yb - y), sign * InCell(xb) * (yb - y));
  } else {
    RoundingStepper crossing((xa - static_cast<int64_t>(cellA) * kOne) * dy, -dx, kOne * dy);
    int32_t enter = InCell(xa);
    for (int32_t cell = cellA; cell > cellB; --cell, crossing.Next()) {
      const int32_t ySide = ya + static_cast<int32_t>(crossing.Value());
      if (ySide != y) AddToCell(row, cell, sign * (ySide - y), sign * enter * (ySide - y));
      y = ySide;
      enter = kOne;
    }
    if (yb != y) AddToCell(row, cellB, sign * (yb - y), sign * (kOne + InCell(xb)) * (yb - y));
  }
}

void CoverageRasterizer::DepositEdge(const Edge& edge, int32_t rowBegin, int32_t rowEnd) {
  const int32_t first = std::max(rowBegin, CellOf(edge.y0));
  const int32_t last = std::min(rowEnd - 1, CellOf(edge.y1 - 1));
  if (edge.x0 == edge.x1) {
    // Vertical: one cell per row.
    const int32_t cell = CellOf(edge.x0), twice = 2 * InCell(edge.x0);
    for (int32_t row = first; row <= last; ++row) {
      const int32_t dy = std::min(edge.y1, (row + 1) * kOne) - std::max(edge.y0, row * kOne);
      AddToCell(row, cell, edge.sign * dy, edge.sign * twice * dy);
    }
    return;
  }
  // x on the edge at height y: x0 + (y - y0) * dx / dy rounded; at the
  // row boundaries stepped from one to the next (the same values, so a band
  // that starts within an edge agrees with the band before).
  const int64_t dx = static_cast<int64_t>(edge.x1) - edge.x0, dy = edge.y1 - edge.y0;
  const int32_t firstTop = std::max(edge.y0, first * kOne);
  int32_t xTop = edge.x0 + static_cast<int32_t>(RoundDiv((static_cast<int64_t>(firstTop) - edge.y0) * dx, dy));
  RoundingStepper boundary((static_cast<int64_t>(first + 1) * kOne - edge.y0) * dx, dy, kOne * dx);
  for (int32_t row = first; row <= last; ++row, boundary.Next()) {
    const int32_t yTop = std::max(edge.y0, row * kOne);
    const int32_t yBottom = std::min(edge.y1, (row + 1) * kOne);
    const int32_t xBottom = yBottom == edge.y1 ? edge.x1 : edge.x0 + static_cast<int32_t>(boundary.Value());
    WalkRow(row, xTop, yTop - row * kOne, xBottom, yBottom - row * kOne, edge.sign);
    xTop = xBottom;
  }
}

void CoverageRasterizer::SweepRow(int32_t row, CoverageSink& sink) {
  Cell* cells = cells_.data() + static_cast<std::size_t>(row - bandTop_) * rowCells_;
  uint64_t* words = touched_.data() + static_cast<std::size_t>(row - bandTop_) * rowWords_;
  uint8_t* coverage = coverage_.data();
  // Columns of the clip that exist as pixels (the last cell column may be
  // the clip's right side, which holds the covers of edges moved there).
  const int32_t visible = (right_ - left_) - cellX0_;
  auto emit = [&](int32_t begin, int32_t end) {
    end = std::min(end, visible);
    if (end > begin) sink.Row(top_ + row, left_ + cellX0_ + begin, end - begin, coverage + begin);
  };
  uint32_t cover = 0;  // running sum of the covers left of the current cell
  int32_t runStart = -1, last = -1;
  for (int32_t w = 0; w < rowWords_; ++w) {
    uint64_t word = words[w];
    if (word == 0) continue;
    words[w] = 0;
    while (word != 0) {
      const int32_t x = w * kWordCells + std::countr_zero(word);
      word &= word - 1;
      if (runStart >= 0 && x > last + 1) {
        const uint8_t between = Resolve(cover * 2 * kOne);
        if (between == 0) {
          emit(runStart, last + 1);
          runStart = -1;
        } else {
          std::memset(coverage + last + 1, between, static_cast<std::size_t>(x - last - 1));
        }
      }
      if (runStart < 0) runStart = x;
      Cell& cell = cells[x];
      cover += cell.cover;
      coverage[x] = Resolve(cover * 2 * kOne - cell.area);
      cell.cover = cell.area = 0;
      last = x;
    }
  }
  if (runStart >= 0) emit(runStart, last + 1);
}

void CoverageRasterizer::Forget() {
  edges_.clear();
  open_ = false;
  valid_ = false;
}

bool CoverageRasterizer::Sweep(CoverageSink& sink) {
  CloseContour();
  if (failed_) {
    Forget();
    return false;
  }
  if (!valid_ || edges_.empty()) {
    Forget();
    return true;
  }
  cellX0_ = CellOf(minX_);
  const int32_t cellX1 = CellOf(maxX_);
  const int32_t rowFirst = CellOf(minY_), rowLast = CellOf(maxY_ - 1);
  rowCells_ = cellX1 - cellX0_ + 1;
  rowWords_ = static_cast<int32_t>(WordsFor(static_cast<std::size_t>(rowCells_)));
  const int32_t rows = rowLast - rowFirst + 1;
  const int32_t bandRows = static_cast<int32_t>(std::clamp<int64_t>(kCellBudget / rowCells_, 1, rows));
  const bool banded = bandRows < rows;
  try {
    const std::size_t cellCount = static_cast<std::size_t>(bandRows) * rowCells_;
    if (cells_.size() < cellCount) cells_.resize(cellCount);
    const std::size_t wordCount = static_cast<std::size_t>(bandRows) * rowWords_;
    if (touched_.size() < wordCount) touched_.resize(wordCount);
    if (coverage_.size() < static_cast<std::size_t>(rowCells_)) coverage_.resize(rowCells_);
    if (banded) active_.reserve(edges_.size());
  } catch (const std::bad_alloc&) {
    Forget();
    return false;
  }
  if (!banded) {
    bandTop_ = rowFirst;
    for (const Edge& edge : edges_) DepositEdge(edge, rowFirst, rowLast + 1);
    for (int32_t row = rowFirst; row <= rowLast; ++row) SweepRow(row, sink);
    Forget();
    return true;
  }
  // Bands: edges enter in the order of their top rows and leave after the
  // band holding their bottom row.
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  active_.clear();
  std::size_t next = 0;
  for (bandTop_ = rowFirst; bandTop_ <= rowLast; bandTop_ += bandRows) {
    const int32_t bandEnd = std::min(rowLast + 1, bandTop_ + bandRows);
    while (next < edges_.size() && CellOf(edges_[next].y0) < bandEnd) {
      active_.push_back(static_cast<int32_t>(next++));  // capacity reserved above
    }
    std::size_t kept = 0;
    for (const int32_t index : active_) {
      const Edge& edge = edges_[index];
      DepositEdge(edge, bandTop_, bandEnd);
      if ((CellOf(edge.y1 - 1)) >= bandEnd) active_[kept++] = index;
    }
    active_.resize(kept);
    for (int32_t row = bandTop_; row < bandEnd; ++row) SweepRow(row, sink);
  }
  Forget();
  return true;
}

}  // namespace motes::raster
