#include "shapes/rect_shape.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/keys.h"
#include "model/numeric.h"
#include "model/xml_node.h"
#include "shapes/angle_offsets.h"
#include "shapes/rect_shape_editor.h"

namespace motes {
namespace {

// Columns and rows: a count of at least 1, bounded so that the outline stays
// a small allocation.
int32_t RunFromFloat(float value) { return std::min(CountFromFloat(value), kMaxOutlineRun); }

// index x extent / count + start, multiplication before division.
float Along(int32_t index, float extent, int32_t count, float start) {
  return static_cast<float>(index) * extent / static_cast<float>(count) + start;
}

}  // namespace

RectShape::RectShape(void* hostContext, void* owner)
    : ShapeBase(hostContext, kRectShapeName, owner) {
  float on;
  SetSlotBits(&on, 1);
  SetProperty(kOutline, &on);
}

Point2 RectShape::Origin() const { return basePosition_ - kAnchorFactor * size_; }

void RectShape::RebuildOutline() {
  if (columns_ <= 0 || rows_ <= 0) return;
  const Point2 origin = Origin();
  const float w = size_.x;
  const float h = size_.y;
  const float x0 = origin.x;
  const float y0 = origin.y;
  try {
    std::vector<Point2> points;
    points.reserve(2 * (static_cast<std::size_t>(columns_) + static_cast<std::size_t>(rows_)));
    for (int32_t i = 0; i < rows_; ++i) points.emplace_back(x0, Along(i, h, rows_, y0));
    for (int32_t j = 0; j < columns_; ++j) points.emplace_back(Along(j, w, columns_, x0), y0 + h);
    for (int32_t k = rows_; k >= 1; --k) points.emplace_back(x0 + w, Along(k, h, rows_, y0));
    for (int32_t m = columns_; m >= 1; --m) points.emplace_back(Along(m, w, columns_, x0), y0);
    outline_.swap(points);
  } catch (const std::bad_alloc&) {
  }
}

void RectShape::GetBirthPosition(int32_t index, float* x, float* y) {
  Point2 p;
  if (outlineFlag_ != 0) {
    // The list is built by the constructor; an empty one could only follow a
    // failed first allocation.
    p = outline_.empty() ? Origin()
                         : outline_[static_cast<std::size_t>(
                               WrapIndex(index, static_cast<int64_t>(outline_.size())))];
  } else {
    const Point2 origin = Origin();
    const float r1 = host_->Random();
    const float r2 = host_->Random();
    p = Point2(origin.x + r1 * size_.x, origin.y + r2 * size_.y);
  }
  WritePoint(p, x, y);
}

void RectShape::GetBirthDirection(int32_t, float* dx, float* dy) {
  Point2 direction;
  DirectionFromAngle(emissionAngle_, RandomAngleOffset(spreadAngle_, host_->Random()), &direction);
  WritePoint(direction, dx, dy);
}

bool RectShape::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::SetProperty(key, value)) {
    if (IsKey(key, kPositionX) || IsKey(key, kPositionY)) RebuildOutline();
    return true;
  }
  bool rebuild = true;
  if (IsKey(key, kWidth)) {
    size_.x = *value;
  } else if (IsKey(key, kHeight)) {
    size_.y = *value;
  } else if (IsKey(key, kOrdered)) {
    ordered_ = SlotBits(value);
    rebuild = false;
  } else if (IsKey(key, kOutline)) {
    outlineFlag_ = SlotBits(value);
    rebuild = outlineFlag_ != 0;
  } else if (IsKey(key, kColumns)) {
    columns_ = RunFromFloat(*value);
  } else if (IsKey(key, kRows)) {
    rows_ = RunFromFloat(*value);
  } else {
    return false;
  }
  if (rebuild) RebuildOutline();
  NotifyModified();
  return true;
}

bool RectShape::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::GetProperty(key, value)) return true;
  if (IsKey(key, kWidth)) {
    *value = size_.x;
  } else if (IsKey(key, kHeight)) {
    *value = size_.y;
  } else {
    return false;
  }
  return true;
}

int32_t RectShape::Save(DomElement* node) {
  try {
    ShapeBase::Save(node);
    XmlNode xml;
    DomRef<DomElement> element(xml.CreateChild(node, kShapeElement));
    if (element) {
      xml.Select(element.get());
      xml.SetFloat(kWidth, size_.x);
      xml.SetFloat(kHeight, size_.y);
      xml.SetInt(kOutline, outlineFlag_);
      xml.SetInt(kOrdered, ordered_);
      xml.SetInt(kColumns, columns_);
      xml.SetInt(kRows, rows_);
      xml.Finish();
    }
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

int32_t RectShape::Load(DomElement* node) {
  try {
    ShapeBase::Load(node);
    XmlNode xml;
    DomRef<DomElement> element(xml.FindChild(node, kShapeElement));
    if (!element) return 1;
    float width = size_.x;
    float height = size_.y;
    int32_t outline = outlineFlag_;
    int32_t ordered = ordered_;
    float columns = static_cast<float>(columns_);
    float rows = static_cast<float>(rows_);
    xml.Select(element.get());
    xml.GetFloat(kWidth, &width);
    xml.GetFloat(kHeight, &height);
    xml.GetInt(kOutline, &outline);
    xml.GetInt(kOrdered, &ordered);
    xml.GetFloat(kColumns, &columns);
    xml.GetFloat(kRows, &rows);
    xml.Finish();
    element.reset();
    float outlineSlot;
    float orderedSlot;
    SetSlotBits(&outlineSlot, outline);
    SetSlotBits(&orderedSlot, ordered);
    SetProperty(kWidth, &width);
    SetProperty(kHeight, &height);
    SetProperty(kOutline, &outlineSlot);
    SetProperty(kOrdered, &orderedSlot);
    SetProperty(kColumns, &columns);
    SetProperty(kRows, &rows);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

EmitterShape* RectShape::Clone() const { return CopyForClone(*this); }

EditorCompanion* RectShape::CreateEditor(void* context) {
  return new (std::nothrow) RectShapeEditor(context, this, 0);
}

}  // namespace motes
