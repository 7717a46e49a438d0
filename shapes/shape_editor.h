// The editor companion of every emitter shape, read from the type's table:
// the base's position and angles, then the properties in the order the type
// saves them, then its tracks. Defaults are those of a new object of the type.
#pragma once

#include <cstdint>

#include "model/keyframe_track.h"
#include "model/table_editor.h"
#include "shapes/shape_tables.h"

namespace motes {

class TableShape;

class ShapeEditor : public TableEditor {
 public:
  // The base's fields: position x and y, emission and spread angle.
  static constexpr int32_t kBaseFields = 4;
  // Room for the base fields and every property and track of a type.
  static constexpr int32_t kMaxFields = kBaseFields + kShapeParamCount + static_cast<int32_t>(kMaxShapeTracks);
  // Room for their facts, the two elements', the records' (at most
  // kMaxShapeRecordFacts) and those of the attributes of a track's keys.
  static constexpr int32_t kMaxFacts = 2 + kMaxFields + static_cast<int32_t>(kMaxShapeRecordFacts) + kTrackKeyFactCount;

  ShapeEditor(void* context, TableShape* shape, int32_t flags);

 protected:
  ~ShapeEditor() override = default;

 private:
  // Filled by the constructor; the base reads them through its pointer.
  FieldDescription fields_[kMaxFields];
  KeyFacts facts_[kMaxFacts];
};

}  // namespace motes
