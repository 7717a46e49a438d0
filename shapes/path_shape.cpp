#include "shapes/path_shape.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/numeric.h"
#include "model/xml_node.h"
#include "motes/keys.h"
#include "shapes/angle_offsets.h"
#include "shapes/shape_constants.h"
#include "shapes/shape_tables.h"

namespace motes {
namespace {

using P = ShapeParam;
using S = ShapeStorage;

// No rebuild: positions are computed from the points on every call.
constexpr ShapeRow kPropertyRows[] = {
    {.key = kOrdered,
     .param = P::Ordered,
     .storage = S::kFlag,
     .answered = true,
     .defaultValue = 0,
     .about = Means("", "1: births walk the path in order, count steps per segment; 0: at random places along it")},
    {.key = kCount,
     .param = P::Count,
     .storage = S::kCounted,
     .answered = true,
     .defaultValue = static_cast<float>(kDefaultPathSteps),
     .about = Means("steps", "births per path segment in ordered mode").Slider(1, 200)},
};
constexpr const char* kDocumentOrder[] = {kOrdered, kCount};
constexpr ShapeTrackRow kTracks[] = {kPositionTrackRow};

// One saved element per point of the path.
constexpr KeyFacts kPointFacts[] = {
    ElementFactsOf(kPoint,
                   "one point of the path, relative to the shape's position; the points in order make an "
                   "open path",
                   "Path points"),
    FactsOf(kPointX, kPoint, FieldKind::kFloatField,
            Means("frame widths", "the point's place across, relative to the shape's position")),
    FactsOf(kPointY, kPoint, FieldKind::kFloatField,
            Means("frame heights", "the point's place down, relative to the shape's position")),
};

constexpr ShapeTypeTable kTable{
    .typeName = kPathShapeName,
    .rows = kPropertyRows,
    .saveOrder = kDocumentOrder,
    .loadReadOrder = kDocumentOrder,
    .loadApplyOrder = kDocumentOrder,
    .tracks = kTracks,
    .recordFacts = kPointFacts,
};
static_assert(ValidShapeTable(kTable));

// p + (q - p) x f, per component.
Point2 Between(Point2 p, Point2 q, float f) { return Point2(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f); }

}  // namespace

PathShape::PathShape(void* hostContext, void* owner)
    : TrackedShape(hostContext, owner, kTable), points_{{kDefaultPathFirstX, 0.0f}, {kDefaultPathSecondX, 0.0f}} {}

void PathShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p = current_;
  const int64_t n = static_cast<int64_t>(points_.size());
  if (n == 1) {
    p += points_[0];
  } else if (n >= 2 && Ordered() != 0) {
    // 64-bit: (n - 1) x steps overflows 32 bits for large step counts.
    const int64_t steps = Steps();
    const int64_t m = (n - 1) * steps + 1;
    const int64_t a = WrapIndex(index, m);
    const int64_t s = a / steps;
    if (s == n - 1) {
      p += points_.back();
    } else {
      const float f = static_cast<float>(static_cast<double>(a % steps) / static_cast<double>(steps));
      p += Between(points_[static_cast<std::size_t>(s)], points_[static_cast<std::size_t>(s + 1)], f);
    }
  } else if (n >= 2) {
    const float r = host_->RandomBelowOne();
    // Rounding (or a host handing out 1) must not pick a segment past the
    // last one.
    const int64_t s =
        std::clamp<int64_t>(TruncateToInt32(std::floor(static_cast<double>(r) * static_cast<double>(n - 1))), 0, n - 2);
    const float f = host_->Random();
    p += Between(points_[static_cast<std::size_t>(s)], points_[static_cast<std::size_t>(s + 1)], f);
  }
  WritePoint(p, x, y);
}

void PathShape::GetBirthDirection(int32_t, float* dx, float* dy) {
  const Point2 direction = RandomDirection();
  WritePoint(direction, dx, dy);
}

int32_t PathShape::DoCommand(const char* key, void* argument) {
  if (key == nullptr || argument == nullptr) return 0;
  if (ShapeBase::DoCommand(key, argument) != 0) return 1;
  // The argument is read only once the command is known to be a point
  // command, and only as far as that command's fields: a text meant for
  // another shape may be shorter than one field.
  auto* record = static_cast<PathPointRecord*>(argument);
  if (IsKey(key, kAddPoint)) {
    points_.emplace_back(record->f0, record->f1);
  } else if (IsKey(key, kSetPoint)) {
    // An index outside the list changes nothing, yet the command counts as
    // handled and notifies like any edit: hosts treat it as one.
    if (const auto at = PointIndex(*record)) points_[*at] = Point2(record->f1, record->f2);
  } else if (IsKey(key, kRemovePoint)) {
    if (const auto at = PointIndex(*record)) points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(*at));
  } else if (IsKey(key, kGetPoint)) {
    const auto at = PointIndex(*record);
    if (!at) return 0;
    record->f1 = points_[*at].x;
    record->f2 = points_[*at].y;
    return 1;
  } else {
    return 0;
  }
  NotifyModified();
  return 1;
}

std::optional<std::size_t> PathShape::PointIndex(const PathPointRecord& record) const {
  const int32_t index = SlotBits(&record.f0);
  if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

int32_t PathShape::Load(DomElement* node) {
  // Without a node there is no document to take the path from.
  if (node == nullptr) return 1;
  points_.clear();
  return TrackedShape::Load(node);
}

void PathShape::SaveFurther(DomElement* node) {
  XmlNode xml;
  for (const Point2& p : points_) {
    DomRef<DomElement> element(xml.CreateChild(node, kPoint));
    if (!element) continue;
    xml.Select(element.get());
    xml.SetFloat(kPointX, p.x);
    xml.SetFloat(kPointY, p.y);
    xml.Finish();
  }
  TrackedShape::SaveFurther(node);
}

void PathShape::LoadFurther(DomElement* node) {
  // The list grows by one point per element present in the document.
  XmlNode xml;
  if (DomRef<DomElementList> list(xml.FindChildren(node, kPoint)); list) {
    int32_t length = 0;
    list->GetLength(&length);
    for (int32_t i = 0; i < length; ++i) {
      DomElement* raw = nullptr;
      list->NextNode(&raw);
      if (raw == nullptr) break;
      DomRef<DomElement> element(raw);
      Point2 p;
      xml.Select(element.get());
      xml.GetFloat(kPointX, &p.x);
      xml.GetFloat(kPointY, &p.y);
      xml.Finish();
      points_.push_back(p);
    }
  }
  TrackedShape::LoadFurther(node);
}

EmitterShape* PathShape::Clone() const { return CloneOf(*this); }

}  // namespace motes
