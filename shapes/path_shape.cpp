#include "shapes/path_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "model/keys.h"
#include "model/numeric.h"
#include "model/xml_node.h"
#include "shapes/angle_offsets.h"
#include "shapes/path_shape_editor.h"

namespace motes {
namespace {

// p + (q - p) x f, per component.
Point2 Between(Point2 p, Point2 q, float f) {
  return Point2(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f);
}

}  // namespace

PathShape::PathShape(void* hostContext, void* owner)
    : TrackedShape(hostContext, kPathShapeName, owner),
      points_{{kDefaultPathFirstX, 0.0f}, {kDefaultPathSecondX, 0.0f}} {}

void PathShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p = current_;
  const int64_t n = static_cast<int64_t>(points_.size());
  if (n == 1) {
    p += points_[0];
  } else if (n >= 2 && ordered_ != 0) {
    // 64-bit: (n - 1) x steps overflows 32 bits for large step counts.
    const int64_t steps = steps_;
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
    const int64_t s = std::clamp<int64_t>(
        TruncateToInt32(std::floor(static_cast<double>(r) * static_cast<double>(n - 1))), 0, n - 2);
    const float f = host_->Random();
    p += Between(points_[static_cast<std::size_t>(s)], points_[static_cast<std::size_t>(s + 1)], f);
  }
  WritePoint(p, x, y);
}

void PathShape::GetBirthDirection(int32_t, float* dx, float* dy) {
  const Point2 direction = RandomDirection();
  WritePoint(direction, dx, dy);
}

bool PathShape::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::SetProperty(key, value)) return true;
  if (IsKey(key, kOrdered)) {
    ordered_ = SlotBits(value);
  } else if (IsKey(key, kCount)) {
    steps_ = CountFromFloat(*value);
  } else {
    return false;
  }
  NotifyModified();
  return true;
}

bool PathShape::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::GetProperty(key, value)) return true;
  if (IsKey(key, kOrdered)) {
    SetSlotBits(value, ordered_);
  } else if (IsKey(key, kCount)) {
    *value = static_cast<float>(steps_);
  } else {
    return false;
  }
  return true;
}

int32_t PathShape::DoCommand(const char* key, void* argument) {
  if (key == nullptr || argument == nullptr) return 0;
  if (ShapeBase::DoCommand(key, argument) != 0) return 1;
  // The argument is read only once the command is known to be a point
  // command, and only as far as that command's fields: a text meant for
  // another shape may be shorter than one field.
  auto* record = static_cast<PathPointRecord*>(argument);
  if (IsKey(key, kAddPoint)) {
    try {
      points_.emplace_back(record->f0, record->f1);
    } catch (const std::bad_alloc&) {
      return 0;
    }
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

int32_t PathShape::Save(DomElement* node) {
  try {
    ShapeBase::Save(node);
    XmlNode xml;
    {
      DomRef<DomElement> element(xml.CreateChild(node, kShapeElement));
      if (element) {
        xml.Select(element.get());
        xml.SetInt(kOrdered, ordered_);
        xml.SetInt(kCount, steps_);
        xml.Finish();
      }
    }
    for (const Point2& p : points_) {
      DomRef<DomElement> element(xml.CreateChild(node, kPoint));
      if (!element) continue;
      xml.Select(element.get());
      xml.SetFloat(kPointX, p.x);
      xml.SetFloat(kPointY, p.y);
      xml.Finish();
    }
    SavePositionTrack(node);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

int32_t PathShape::Load(DomElement* node) {
  // Without a node there is no document to take the path from.
  if (node == nullptr) return 1;
  try {
    points_.clear();
    ShapeBase::Load(node);
    XmlNode xml;
    {
      DomRef<DomElement> element(xml.FindChild(node, kShapeElement));
      if (element) {
        int32_t ordered = ordered_;
        float steps = static_cast<float>(steps_);
        xml.Select(element.get());
        xml.GetInt(kOrdered, &ordered);
        xml.GetFloat(kCount, &steps);
        xml.Finish();
        element.reset();
        float slot;
        SetSlotBits(&slot, ordered);
        SetProperty(kOrdered, &slot);
        SetProperty(kCount, &steps);
      }
    }
    // The list grows by one point per element present in the document.
    DomRef<DomElementList> list(xml.FindChildren(node, kPoint));
    if (list) {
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
    LoadPositionTrack(node);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

EmitterShape* PathShape::Clone() const { return CopyForClone(*this); }

EditorCompanion* PathShape::CreateEditor(void* context) {
  return new (std::nothrow) PathShapeEditor(context, this, 0);
}

}  // namespace motes
