#include "shapes/circle_shape.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/keys.h"
#include "model/numeric.h"
#include "model/xml_node.h"
#include "shapes/angle_offsets.h"
#include "shapes/circle_shape_editor.h"

namespace motes {
namespace {

// Ring point counts are allocated per rebuild: at least 1, bounded.
int32_t RingCount(double value) { return std::min(CountFromFloat(value), kMaxRingPoints); }

}  // namespace

CircleShape::CircleShape(void* hostContext, void* owner)
    : TrackedShape(hostContext, kCircleShapeName, owner), countTrack_(true, this) {
  float slot;
  SetSlotBits(&slot, 1);
  SetProperty(kOutline, &slot);
  SetSlotBits(&slot, 0);
  SetProperty(kOrdered, &slot);
}

CircleShape::CircleShape(const CircleShape& other)
    : TrackedShape(other),
      countTrack_(other.countTrack_),
      rememberedHeight_(other.rememberedHeight_),
      outline_(other.outline_),
      ordered_(other.ordered_),
      radius_(other.radius_),
      count_(other.count_),
      baseCount_(other.baseCount_),
      ring_(other.ring_) {
  countTrack_.SetOwner(this);
  rememberedAspect_[0] = other.rememberedAspect_[0];
  rememberedAspect_[1] = other.rememberedAspect_[1];
}

Point2 CircleShape::RingDirection(int32_t i) {
  Point2 direction = OrderedDirection(i, count_);
  ScaleVertical(&direction);
  return direction;
}

void CircleShape::RebuildRing() {
  if (count_ <= 0) return;
  try {
    std::vector<Point2> ring;
    ring.reserve(static_cast<std::size_t>(count_));
    for (int32_t k = 0; k < count_; ++k) {
      const Point2 v = RingDirection(k);
      ring.emplace_back(current_.x + v.x * radius_, current_.y + v.y * radius_);
    }
    ring_.swap(ring);
  } catch (const std::bad_alloc&) {
  }
}

void CircleShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p;
  if (outline_ != 0 && !ring_.empty()) {
    p = ring_[static_cast<std::size_t>(WrapIndex(index, static_cast<int64_t>(ring_.size())))];
  } else if (outline_ != 0) {
    // Only a failed first allocation leaves the ring empty.
    p = current_;
  } else {
    p = Point2(current_.x + radius_, current_.y + radius_);
  }
  WritePoint(p, x, y);
}

void CircleShape::GetBirthDirection(int32_t index, float* dx, float* dy) {
  const Point2 direction = outline_ != 0 ? RingDirection(index) : RandomDirection();
  WritePoint(direction, dx, dy);
}

bool CircleShape::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::SetProperty(key, value)) {
    if (IsKey(key, kPositionX) || IsKey(key, kPositionY)) RebuildRing();
    return true;
  }
  bool rebuild = true;
  if (IsKey(key, kRadius)) {
    radius_ = *value;
  } else if (IsKey(key, kOrdered)) {
    ordered_ = SlotBits(value);
    rebuild = false;
  } else if (IsKey(key, kOutline)) {
    outline_ = SlotBits(value);
    rebuild = outline_ != 0;
  } else if (IsKey(key, kCount)) {
    baseCount_ = count_ = RingCount(*value);
  } else {
    return false;
  }
  if (rebuild) RebuildRing();
  NotifyModified();
  return true;
}

bool CircleShape::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::GetProperty(key, value)) return true;
  if (IsKey(key, kRadius)) {
    *value = radius_;
  } else if (IsKey(key, kCount)) {
    *value = static_cast<float>(baseCount_);
  } else if (IsKey(key, kCurrentX)) {
    *value = current_.x;
  } else if (IsKey(key, kCurrentY)) {
    *value = current_.y;
  } else {
    return false;
  }
  return true;
}

ScalarTrack* CircleShape::FindScalarTrack(const char* trackKey) {
  return IsKey(trackKey, kCountTrack) ? &countTrack_ : nullptr;
}

void CircleShape::EvaluateFurtherTracks(float trackTime) {
  float factor = 1.0f;
  if (countTrack_.Evaluate(trackTime, &factor)) {
    count_ = RingCount(static_cast<double>(baseCount_) * factor);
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
  if (width != rememberedHeight_ || height != 0 || a != rememberedAspect_[0] ||
      b != rememberedAspect_[1]) {
    RebuildRing();
    rememberedHeight_ = height;
    rememberedAspect_[0] = a;
    rememberedAspect_[1] = b;
  }
}

int32_t CircleShape::Save(DomElement* node) {
  try {
    ShapeBase::Save(node);
    {
      XmlNode xml;
      DomRef<DomElement> element(xml.CreateChild(node, kShapeElement));
      if (element) {
        xml.Select(element.get());
        xml.SetFloat(kRadius, radius_);
        xml.SetInt(kOutline, outline_);
        xml.SetInt(kOrdered, ordered_);
        xml.SetInt(kCount, baseCount_);
        xml.Finish();
      }
    }
    SavePositionTrack(node);
    countTrack_.Save(node, kCountTrack);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

int32_t CircleShape::Load(DomElement* node) {
  try {
    ShapeBase::Load(node);
    {
      XmlNode xml;
      DomRef<DomElement> element(xml.FindChild(node, kShapeElement));
      if (element) {
        float radius = radius_;
        int32_t outline = outline_;
        int32_t ordered = ordered_;
        float count = static_cast<float>(baseCount_);
        xml.Select(element.get());
        xml.GetFloat(kRadius, &radius);
        xml.GetInt(kOutline, &outline);
        xml.GetInt(kOrdered, &ordered);
        xml.GetFloat(kCount, &count);
        xml.Finish();
        element.reset();
        float outlineSlot;
        float orderedSlot;
        SetSlotBits(&outlineSlot, outline);
        SetSlotBits(&orderedSlot, ordered);
        SetProperty(kRadius, &radius);
        SetProperty(kOutline, &outlineSlot);
        SetProperty(kOrdered, &orderedSlot);
        SetProperty(kCount, &count);
      }
    }
    LoadPositionTrack(node);
    countTrack_.Load(node, kCountTrack);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

EmitterShape* CircleShape::Clone() const { return CopyForClone(*this); }

EditorCompanion* CircleShape::CreateEditor(void* context) {
  return new (std::nothrow) CircleShapeEditor(context, this, 0);
}

}  // namespace motes
