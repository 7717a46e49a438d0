#include "shapes/point_shape.h"

#include <cstring>
#include <new>

#include "model/keys.h"
#include "model/numeric.h"
#include "model/xml_node.h"
#include "shapes/point_shape_editor.h"

namespace motes {

PointShape::PointShape(void* hostContext, void* owner)
    : TrackedShape(hostContext, kPointShapeName, owner) {}

void PointShape::GetBirthPosition(int32_t, float* x, float* y) {
  WritePoint(current_, x, y);
}

void PointShape::GetBirthDirection(int32_t index, float* dx, float* dy) {
  Point2 direction = ordered_ != 0 ? OrderedDirection(index, count_) : RandomDirection();
  ScaleVertical(&direction);
  WritePoint(direction, dx, dy);
}

bool PointShape::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::SetProperty(key, value)) return true;
  if (IsKey(key, kOrdered)) {
    ordered_ = SlotBits(value);
  } else if (IsKey(key, kCount)) {
    count_ = CountFromFloat(*value);
  } else {
    return false;
  }
  NotifyModified();
  return true;
}

bool PointShape::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::GetProperty(key, value)) return true;
  if (IsKey(key, kOrdered)) {
    SetSlotBits(value, ordered_);
  } else if (IsKey(key, kCount)) {
    *value = static_cast<float>(count_);
  } else if (IsKey(key, kCurrentX)) {
    *value = current_.x;
  } else if (IsKey(key, kCurrentY)) {
    *value = current_.y;
  } else {
    return false;
  }
  return true;
}

int32_t PointShape::Save(DomElement* node) {
  try {
    ShapeBase::Save(node);
    {
      XmlNode xml;
      DomRef<DomElement> element(xml.CreateChild(node, kShapeElement));
      if (element) {
        xml.Select(element.get());
        xml.SetInt(kOrdered, ordered_);
        xml.SetInt(kCount, count_);
        xml.Finish();
      }
    }
    SavePositionTrack(node);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

int32_t PointShape::Load(DomElement* node) {
  try {
    ShapeBase::Load(node);
    XmlNode xml;
    DomRef<DomElement> element(xml.FindChild(node, kShapeElement));
    if (element) {
      int32_t ordered = ordered_;
      float count = static_cast<float>(count_);
      xml.Select(element.get());
      xml.GetInt(kOrdered, &ordered);
      xml.GetFloat(kCount, &count);
      xml.Finish();
      element.reset();
      float slot;
      SetSlotBits(&slot, ordered);
      SetProperty(kOrdered, &slot);
      SetProperty(kCount, &count);
    }
    LoadPositionTrack(node);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

EmitterShape* PointShape::Clone() const { return CopyForClone(*this); }

EditorCompanion* PointShape::CreateEditor(void* context) {
  return new (std::nothrow) PointShapeEditor(context, this, 0);
}

}  // namespace motes
