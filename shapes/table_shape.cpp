#include "shapes/table_shape.h"

#include <algorithm>
#include <new>

#include "model/numeric.h"
#include "model/xml_node.h"
#include "motes/keys.h"
#include "platform/platform.h"
#include "shapes/angle_offsets.h"
#include "shapes/shape_editor.h"

namespace motes {

TableShape::TableShape(void* hostContext, void* owner, const ShapeTypeTable& table)
    : ShapeBase(hostContext, table.typeName, owner), table_(&table) {
  for (const ShapeRow& row : table.rows) {
    ShapeValue& value = values_[static_cast<std::size_t>(row.param)];
    value.number = row.defaultValue;
    value.integer = TruncateToInt32(row.defaultValue);
  }
}

void TableShape::SetConstructorDefaults() {
  for (const char* key : table_->constructorOrder) {
    const ShapeRow* row = FindRow(key);
    float slot = row->defaultValue;
    if (row->storage == ShapeStorage::kFlag) SetSlotBits(&slot, TruncateToInt32(row->defaultValue));
    SetProperty(key, &slot);
  }
}

void TableShape::Rebuild() {}
void TableShape::Stored(ShapeParam) {}
void TableShape::ReadDerived(ShapeParam, float*) const {}
const char* TableShape::Text(ShapeParam) const { return ""; }
void TableShape::SaveFurther(DomElement*) {}
void TableShape::LoadFurther(DomElement*) {}

const ShapeRow* TableShape::FindRow(const char* key) const { return FindShapeRow(*table_, key); }

// --- properties ---

void TableShape::Store(const ShapeRow& row, const float* slot) {
  ShapeValue& value = values_[static_cast<std::size_t>(row.param)];
  switch (row.storage) {
    case ShapeStorage::kFloat:
      value.number = *slot;
      break;
    case ShapeStorage::kFlag:
      value.integer = SlotBits(slot);
      break;
    case ShapeStorage::kCounted:
      value.integer = std::min(CountFromFloat(*slot), row.maxCount);
      break;
    case ShapeStorage::kText:
    case ShapeStorage::kDerived:
      break;
  }
}

// A rebuild that runs out of memory leaves the previous point list; the
// setting is then taken back before the failure goes on to the guard, so
// that the answer false means nothing was set.
bool TableShape::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  const Point2 position = basePosition_;
  if (ShapeBase::SetProperty(key, value)) {
    // The base has notified; the type only follows the moved position.
    if (table_->basePositionRebuilds && (IsKey(key, kPositionX) || IsKey(key, kPositionY))) {
      try {
        Rebuild();
      } catch (...) {
        basePosition_ = position;
        throw;
      }
    }
    return true;
  }
  const ShapeRow* row = FindRow(key);
  if (row == nullptr) return false;
  if (row->storage == ShapeStorage::kText || row->storage == ShapeStorage::kDerived) return false;
  ShapeValue& stored = values_[static_cast<std::size_t>(row->param)];
  const ShapeValue before = stored;
  Store(*row, value);
  try {
    Stored(row->param);
    if (row->rebuild == ShapeRebuild::kPoints ||
        (row->rebuild == ShapeRebuild::kPointsWhenNonzero && stored.integer != 0)) {
      Rebuild();
    }
  } catch (...) {
    stored = before;
    Stored(row->param);
    throw;
  }
  NotifyModified();
  return true;
}

bool TableShape::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (ShapeBase::GetProperty(key, value)) return true;
  const ShapeRow* row = FindRow(key);
  if (row == nullptr || !row->answered) return false;
  switch (row->storage) {
    case ShapeStorage::kFloat:
      *value = Float(row->param);
      break;
    case ShapeStorage::kFlag:
      SetSlotBits(value, Integer(row->param));
      break;
    case ShapeStorage::kCounted:
      *value = static_cast<float>(Integer(row->param));
      break;
    case ShapeStorage::kText:
      // The slot addresses the caller's 260-character buffer.
      CopyText(reinterpret_cast<char*>(value), Text(row->param), kPathBufferSize);
      break;
    case ShapeStorage::kDerived:
      ReadDerived(row->param, value);
      break;
  }
  return true;
}

// --- documents ---

// Running out of memory part way ends at the guard, which answers 0: the
// document is then incomplete, and a load has applied what it had read.
int32_t TableShape::Save(DomElement* node) {
  if (node == nullptr) return 1;
  ShapeBase::Save(node);
  SaveShapeElement(node);
  SaveFurther(node);
  return 1;
}

int32_t TableShape::Load(DomElement* node) {
  if (node == nullptr) return 1;
  ShapeBase::Load(node);
  LoadShapeElement(node);
  LoadFurther(node);
  return 1;
}

void TableShape::SaveShapeElement(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.CreateChild(node, kShapeElement));
  if (!element) return;
  xml.Select(element.get());
  for (const char* key : table_->saveOrder) {
    const ShapeRow& row = *FindRow(key);
    switch (row.storage) {
      case ShapeStorage::kFloat:
        xml.SetFloat(key, Float(row.param));
        break;
      case ShapeStorage::kFlag:
      case ShapeStorage::kCounted:
        xml.SetInt(key, Integer(row.param));
        break;
      case ShapeStorage::kText:
        xml.SetString(key, Text(row.param));
        break;
      case ShapeStorage::kDerived:
        break;
    }
  }
  xml.Finish();
}

void TableShape::LoadShapeElement(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.FindChild(node, kShapeElement));
  if (!element) return;
  // Every value read starts at the property's current value, so that a
  // missing attribute sets the property again to what it is.
  std::array<float, kShapeParamCount> slots{};
  char text[kPathBufferSize] = {0};
  xml.Select(element.get());
  for (const char* key : table_->loadReadOrder) {
    const ShapeRow& row = *FindRow(key);
    ShapeValue& value = values_[static_cast<std::size_t>(row.param)];
    float& slot = slots[static_cast<std::size_t>(row.param)];
    switch (row.storage) {
      case ShapeStorage::kFloat:
        if (row.loadsIntoField) {
          xml.GetFloat(key, &value.number);
        } else {
          slot = value.number;
          xml.GetFloat(key, &slot);
        }
        break;
      case ShapeStorage::kFlag: {
        int32_t bits = value.integer;
        xml.GetInt(key, &bits);
        SetSlotBits(&slot, bits);
        break;
      }
      case ShapeStorage::kCounted:
        // Written as an integer, read back as the same number.
        slot = static_cast<float>(value.integer);
        xml.GetFloat(key, &slot);
        break;
      case ShapeStorage::kText:
        CopyText(text, Text(row.param), kPathBufferSize);
        xml.GetString(key, text, kPathBufferSize - 1);
        break;
      case ShapeStorage::kDerived:
        break;
    }
  }
  xml.Finish();
  element.reset();
  // Applied through the object's own handlers, so that loading has the side
  // effects of editing: rebuilds, loaded images, one notification per value.
  for (const char* key : table_->loadApplyOrder) {
    const ShapeRow& row = *FindRow(key);
    if (row.storage == ShapeStorage::kText) {
      DoCommand(row.loadCommand, text);
    } else {
      SetProperty(key, &slots[static_cast<std::size_t>(row.param)]);
    }
  }
}

EditorCompanion* TableShape::CreateEditor(void* context) { return new (std::nothrow) ShapeEditor(context, this, 0); }

// --- birth directions ---

Point2 TableShape::RandomDirection() {
  Point2 direction;
  DirectionFromAngle(emissionAngle_, RandomAngleOffset(spreadAngle_, host_->Random()), &direction);
  return direction;
}

Point2 TableShape::OrderedDirection(int32_t i, int32_t n) const {
  Point2 direction;
  DirectionFromAngle(emissionAngle_, OrderedAngleOffset(spreadAngle_, i, n), &direction);
  return direction;
}

void TableShape::ScaleVertical(Point2* direction) { direction->y *= host_->GetScaleFactor(kVerticalDirectionFactor); }

}  // namespace motes
