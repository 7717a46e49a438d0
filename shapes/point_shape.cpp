/*
 * Gives particles one shared birth place and a direction that is either picked from a fan by birth
 * index or drawn at random. The property table supplies the flag and count, which
 * GetBirthDirection reads on each call, so a change to either shows at the next birth with no
 * cached points to rebuild.
 */
#include "shapes/point_shape.h"

#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "shapes/shape_tables.h"

namespace motes {
namespace {

using P = ShapeParam;
using S = ShapeStorage;

constexpr ShapeRow kPropertyRows[] = {
    {.key = kOrdered,
     .param = P::Ordered,
     .storage = S::kFlag,
     .answered = true,
     .defaultValue = 0,
     .about = Means("", "1: directions step through a fan of count directions; 0: random within the spread")},
    {.key = kCount,
     .param = P::Count,
     .storage = S::kCounted,
     .answered = true,
     .defaultValue = static_cast<float>(kDefaultPointCount),
     .about = Means("directions", "directions in the ordered fan").Slider(1, 200)},
    {.key = kCurrentX, .param = P::CurrentX, .storage = S::kDerived, .answered = true},
    {.key = kCurrentY, .param = P::CurrentY, .storage = S::kDerived, .answered = true},
};
// One order serves saving, reading and applying; kCurrentX and kCurrentY are left out because they
// are derived, not stored.
constexpr const char* kDocumentOrder[] = {kOrdered, kCount};
constexpr ShapeTrackRow kTracks[] = {kPositionTrackRow};

constexpr ShapeTypeTable kTable{
    .typeName = kPointShapeName,
    .rows = kPropertyRows,
    .saveOrder = kDocumentOrder,
    .loadReadOrder = kDocumentOrder,
    .loadApplyOrder = kDocumentOrder,
    .tracks = kTracks,
};
static_assert(ValidShapeTable(kTable));

}  // namespace

PointShape::PointShape(void* hostContext, void* owner) : TrackedShape(hostContext, owner, kTable) {}

void PointShape::GetBirthPosition(int32_t, float* x, float* y) { WritePoint(current_, x, y); }

void PointShape::GetBirthDirection(int32_t index, float* dx, float* dy) {
  Point2 direction =
      Integer(ShapeParam::Ordered) != 0 ? OrderedDirection(index, Integer(ShapeParam::Count)) : RandomDirection();
  // Applied to fan and random directions alike; the path, mask and rectangle shapes write what
  // RandomDirection returns without this step.
  ScaleVertical(&direction);
  WritePoint(direction, dx, dy);
}

EmitterShape* PointShape::Clone() const { return CloneOf(*this); }

}  // namespace motes
