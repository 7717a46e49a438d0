/*
 * Places births either in turn on a stored list of outline points or at random inside a rectangle
 * around the base position. Rebuild computes the list in absolute coordinates, so the property
 * table marks which changes must run it again. Births inside the rectangle skip the list and work
 * from the current size and position on each call.
 */
#include "shapes/rect_shape.h"

#include <new>

#include "motes/keys.h"
#include "shapes/angle_offsets.h"
#include "shapes/shape_constants.h"
#include "shapes/shape_tables.h"

namespace motes {
namespace {

using P = ShapeParam;
using S = ShapeStorage;
using R = ShapeRebuild;

// Columns and rows are bounded so that the outline stays a small allocation.
constexpr ShapeRow kPropertyRows[] = {
    {.key = kWidth,
     .param = P::Width,
     .storage = S::kFloat,
     .answered = true,
     .rebuild = R::kPoints,
     .defaultValue = kAnchorFactor,
     .about = Means("frame widths", "the rectangle's width, centred on the position").Slider(0, 1)},
    {.key = kHeight,
     .param = P::Height,
     .storage = S::kFloat,
     .answered = true,
     .rebuild = R::kPoints,
     .defaultValue = kAnchorFactor,
     .about = Means("frame heights", "the rectangle's height, centred on the position").Slider(0, 1)},
    kUnusedOrderedRow,
    // Switching the outline off keeps the list; switching it on rebuilds it.
    {.key = kOutline,
     .param = P::Outline,
     .storage = S::kFlag,
     .rebuild = R::kPointsWhenNonzero,
     .defaultValue = 1,
     .about = Means("", "1: births in turn on points round the outline; 0: at random places inside the rectangle")},
    {.key = kColumns,
     .param = P::Columns,
     .storage = S::kCounted,
     .rebuild = R::kPoints,
     .defaultValue = 1,
     .maxCount = kMaxOutlineRun,
     .about = Means("points", "outline points along the top and along the bottom edge").Slider(1, 50)},
    {.key = kRows,
     .param = P::Rows,
     .storage = S::kCounted,
     .rebuild = R::kPoints,
     .defaultValue = 1,
     .maxCount = kMaxOutlineRun,
     .about = Means("points", "outline points along the left and along the right edge").Slider(1, 50)},
};
// Builds the four corners and notifies the host once.
constexpr const char* kConstructorOrder[] = {kOutline};
constexpr const char* kDocumentOrder[] = {kWidth, kHeight, kOutline, kOrdered, kColumns, kRows};

// basePositionRebuilds is needed because outline_ holds absolute points: without it, a moved base
// position would leave outline births at the old place.
constexpr ShapeTypeTable kTable{
    .typeName = kRectShapeName,
    .rows = kPropertyRows,
    .constructorOrder = kConstructorOrder,
    .saveOrder = kDocumentOrder,
    .loadReadOrder = kDocumentOrder,
    .loadApplyOrder = kDocumentOrder,
    .basePositionRebuilds = true,
};
static_assert(ValidShapeTable(kTable));

// index x extent / count + start, multiplication before division.
float Along(int32_t index, float extent, int32_t count, float start) {
  // For index 1, extent 0.5, count 2 and start 0.25 this gives 0.5 / 2 + 0.25 = 0.5.
  return static_cast<float>(index) * extent / static_cast<float>(count) + start;
}

}  // namespace

RectShape::RectShape(void* hostContext, void* owner) : TableShape(hostContext, owner, kTable) {
  SetConstructorDefaults();
}

Point2 RectShape::Origin() const { return basePosition_ - kAnchorFactor * Size(); }

void RectShape::Rebuild() {
  const int32_t columns = Integer(ShapeParam::Columns);
  const int32_t rows = Integer(ShapeParam::Rows);
  // Along divides by these counts, so a count below 1 keeps the previous outline.
  if (columns <= 0 || rows <= 0) return;
  const Point2 origin = Origin();
  const float w = Float(ShapeParam::Width);
  const float h = Float(ShapeParam::Height);
  const float x0 = origin.x;
  const float y0 = origin.y;
  std::vector<Point2> points;
  points.reserve(2 * (static_cast<std::size_t>(columns) + static_cast<std::size_t>(rows)));
  // The walk goes down the left edge, along y0 + h, up the right edge and back along y0, each edge
  // leaving its end corner to the next. With origin (0, 0), size 1 x 1, 2 columns and 1 row it
  // yields (0,0), (0,1), (0.5,1), (1,1), (1,0), (0.5,0): 2 x (2 + 1) points, no corner twice.
  for (int32_t i = 0; i < rows; ++i) points.emplace_back(x0, Along(i, h, rows, y0));
  for (int32_t j = 0; j < columns; ++j) points.emplace_back(Along(j, w, columns, x0), y0 + h);
  // Counting down from the full count starts at the far corner; stopping at 1 leaves offset 0 to
  // the following edge.
  for (int32_t k = rows; k >= 1; --k) points.emplace_back(x0 + w, Along(k, h, rows, y0));
  for (int32_t m = columns; m >= 1; --m) points.emplace_back(Along(m, w, columns, x0), y0);
  // Swapped in only when complete, so an allocation failure above leaves the old outline intact.
  outline_.swap(points);
}

void RectShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p;
  if (Integer(ShapeParam::Outline) != 0) {
    // The list is built by the constructor; only one that ran out of memory
    // leaves it empty, and such an object never reaches the host.
    p = outline_.empty() ? Origin()
                         : outline_[static_cast<std::size_t>(WrapIndex(index, static_cast<int64_t>(outline_.size())))];
  } else {
    const Point2 origin = Origin();
    const Point2 size = Size();
    // Two separate statements fix the draw order, x before y; as arguments of one call their order
    // would be unspecified.
    const float r1 = host_->Random();
    const float r2 = host_->Random();
    p = Point2(origin.x + r1 * size.x, origin.y + r2 * size.y);
  }
  WritePoint(p, x, y);
}

void RectShape::GetBirthDirection(int32_t, float* dx, float* dy) {
  const Point2 direction = RandomDirection();
  WritePoint(direction, dx, dy);
}

EmitterShape* RectShape::Clone() const { return CloneOf(*this); }

}  // namespace motes
