/*
 * Gives each birth a position and a direction, either from a ring of points taken in turn or from
 * one fixed point with random directions. Rebuild turns the current centre, radius and count_ into
 * the points cached in ring_. Positions on the ring come from that cache, but directions are
 * worked out afresh from count_, so a new count reaches positions only after a rebuild.
 * DoFrameWork makes the rebuild that lets the cache follow animated values.
 */
#include "shapes/circle_shape.h"

#include <algorithm>
#include <new>

#include "model/numeric.h"
#include "motes/keys.h"
#include "shapes/angle_offsets.h"
#include "shapes/shape_constants.h"
#include "shapes/shape_tables.h"

namespace motes {
namespace {

using P = ShapeParam;
using S = ShapeStorage;
using R = ShapeRebuild;

constexpr ShapeRow kPropertyRows[] = {
    {.key = kRadius,
     .param = P::Radius,
     .storage = S::kFloat,
     .answered = true,
     .rebuild = R::kPoints,
     .defaultValue = kDefaultRadius,
     .about = Means("frame widths", "the ring's radius; the ring is round on screen").Slider(0, 0.5)},
    kUnusedOrderedRow,
    {.key = kOutline,
     .param = P::Outline,
     .storage = S::kFlag,
     .rebuild = R::kPointsWhenNonzero,
     .defaultValue = 1,
     .about = Means("",
                    "1: births on the ring's points in turn, each moving straight outwards; 0: every birth at "
                    "(x + radius, y + radius) in a random direction within the spread")},
    {.key = kCount,
     .param = P::Count,
     .storage = S::kCounted,
     .answered = true,
     .rebuild = R::kPoints,
     .defaultValue = 1,
     .maxCount = kMaxRingPoints,
     .about = Means("points", "points on the ring").Slider(1, 200)},
    {.key = kCurrentX, .param = P::CurrentX, .storage = S::kDerived, .answered = true},
    {.key = kCurrentY, .param = P::CurrentY, .storage = S::kDerived, .answered = true},
};
// Each of these notifies the host like any accepted property.
constexpr const char* kConstructorOrder[] = {kOutline, kOrdered};
constexpr const char* kDocumentOrder[] = {kRadius, kOutline, kOrdered, kCount};
constexpr ShapeTrackRow kTracks[] = {
    kPositionTrackRow,
    {kCountTrack, OverTime("factor on count", "grows or shrinks the ring's number of points")},
};

constexpr ShapeTypeTable kTable{
    .typeName = kCircleShapeName,
    .rows = kPropertyRows,
    .constructorOrder = kConstructorOrder,
    .saveOrder = kDocumentOrder,
    .loadReadOrder = kDocumentOrder,
    .loadApplyOrder = kDocumentOrder,
    .tracks = kTracks,
    .basePositionRebuilds = true,
};
static_assert(ValidShapeTable(kTable));

}  // namespace

// count_ reads the stored count, so the base must be built first. The defaults are set in the
// body, when countTrack_ and count_ already exist.
CircleShape::CircleShape(void* hostContext, void* owner)
    : TrackedShape(hostContext, owner, kTable), countTrack_(true, this), count_(BaseCount()) {
  SetConstructorDefaults();
}

CircleShape::CircleShape(const CircleShape& other)
    : TrackedShape(other),
      countTrack_(other.countTrack_),
      rememberedHeight_(other.rememberedHeight_),
      count_(other.count_),
      ring_(other.ring_) {
  // The copied track must belong to this object, not to the shape it was copied from.
  countTrack_.SetOwner(this);
  rememberedAspect_[0] = other.rememberedAspect_[0];
  rememberedAspect_[1] = other.rememberedAspect_[1];
}

// Serves both as a point's offset from the centre and as its birth direction, so scaling here
// keeps the two in line.
Point2 CircleShape::RingDirection(int32_t i) {
  Point2 direction = OrderedDirection(i, count_);
  ScaleVertical(&direction);
  return direction;
}

// Fills a local vector and swaps it in at the end, so running out of memory midway leaves the old
// ring whole. A count of 0 or below also keeps the old ring.
void CircleShape::Rebuild() {
  if (count_ <= 0) return;
  const float radius = Radius();
  std::vector<Point2> ring;
  ring.reserve(static_cast<std::size_t>(count_));
  for (int32_t k = 0; k < count_; ++k) {
    const Point2 v = RingDirection(k);
    ring.emplace_back(current_.x + v.x * radius, current_.y + v.y * radius);
  }
  ring_.swap(ring);
}

void CircleShape::Stored(ShapeParam param) {
  if (param == ShapeParam::Count) count_ = BaseCount();
}

void CircleShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p;
  if (Outline() != 0 && !ring_.empty()) {
    // Wraps by the cached size, not count_, which may have changed since the last rebuild. With 8
    // points, index 10 gives point 2 and index -1 gives point 7.
    p = ring_[static_cast<std::size_t>(WrapIndex(index, static_cast<int64_t>(ring_.size())))];
  } else if (Outline() != 0) {
    // Only a construction that ran out of memory leaves the ring empty, and
    // such an object never reaches the host; kept so that no index is ever
    // taken modulo 0.
    p = current_;
  } else {
    p = Point2(current_.x + Radius(), current_.y + Radius());
  }
  WritePoint(p, x, y);
}

void CircleShape::GetBirthDirection(int32_t index, float* dx, float* dy) {
  const Point2 direction = Outline() != 0 ? RingDirection(index) : RandomDirection();
  WritePoint(direction, dx, dy);
}

ScalarTrack* CircleShape::FindScalarTrack(const char* trackKey) {
  return IsKey(trackKey, kCountTrack) ? &countTrack_ : nullptr;
}

// The factor multiplies the stored count, not count_, so repeated evaluations do not compound: a
// base of 10 at factor 2 gives 20 each time. Without a value from the track, count_ stays as it
// was.
void CircleShape::EvaluateFurtherTracks(float trackTime) {
  float factor = 1.0f;
  if (countTrack_.Evaluate(trackTime, &factor)) {
    // The same count rule as the property: at least 1, bounded.
    count_ = std::min(CountFromFloat(static_cast<double>(BaseCount()) * factor), kMaxRingPoints);
  }
}

void CircleShape::DoFrameWork() {
  int32_t width = 0;
  int32_t height = 0;
  int32_t a = 0;
  int32_t b = 0;
  host_->GetFrameSize(&width, &height);
  host_->GetPixelAspect(&a, &b);
  // The width is compared with the remembered height, and any frame of
  // non-zero height rebuilds: so the ring follows the animated centre and
  // count on every update of a real frame.
  if (width != rememberedHeight_ || height != 0 || a != rememberedAspect_[0] || b != rememberedAspect_[1]) {
    Rebuild();
    // Remembered only after Rebuild returns, so a rebuild that throws is tried again on the next
    // call.
    rememberedHeight_ = height;
    rememberedAspect_[0] = a;
    rememberedAspect_[1] = b;
  }
}

EmitterShape* CircleShape::Clone() const { return CloneOf(*this); }

}  // namespace motes
