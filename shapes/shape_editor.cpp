#include "shapes/shape_editor.h"

#include "motes/keys.h"
#include "model/keyframe_track.h"
#include "model/shape_base.h"
#include "shapes/table_shape.h"

namespace motes {
namespace {

FieldKind KindOf(ShapeStorage storage) {
  switch (storage) {
    case ShapeStorage::kFlag:
      return FieldKind::kFlagField;
    case ShapeStorage::kCounted:
      return FieldKind::kCountField;
    case ShapeStorage::kText:
      return FieldKind::kTextField;
    default:
      return FieldKind::kFloatField;
  }
}

int32_t FieldCount(const ShapeTypeTable& table) {
  return ShapeEditor::kBaseFields + static_cast<int32_t>(table.saveOrder.size() + table.tracks.size());
}

}  // namespace

ShapeEditor::ShapeEditor(void* context, TableShape* shape, int32_t flags)
    : TableEditor(context, static_cast<EmitterShape*>(shape), flags, shape->Table().typeName,
                  fields_, FieldCount(shape->Table())) {
  static_assert(sizeof fields_ / sizeof fields_[0] == kMaxFields);
  const ShapeTypeTable& table = shape->Table();
  int32_t n = 0;
  fields_[n++] = {kPositionX, FieldKind::kFloatField, ShapeBase::kDefaultPosition.x};
  fields_[n++] = {kPositionY, FieldKind::kFloatField, ShapeBase::kDefaultPosition.y};
  fields_[n++] = {kEmissionAngle, FieldKind::kFloatField, ShapeBase::kDefaultEmissionAngle};
  fields_[n++] = {kSpreadAngle, FieldKind::kFloatField, ShapeBase::kDefaultSpreadAngle};
  for (const char* key : table.saveOrder) {
    const ShapeRow* row = FindShapeRow(table, key);
    // A text field has no number to show.
    const float shown = row->storage == ShapeStorage::kText ? 0.0f : row->defaultValue;
    fields_[n++] = {key, KindOf(row->storage), shown};
  }
  // Track rows carry the float count of one key record: six for the
  // position track, one for a scalar track.
  for (const char* key : table.tracks) {
    const int32_t floats = IsKey(key, kPositionTrack) ? PointTrack::kFieldCount : ScalarTrack::kFieldCount;
    fields_[n++] = {key, FieldKind::kTrackField, static_cast<float>(floats)};
  }
}

}  // namespace motes
