#include "shapes/shape_editor.h"

#include "model/keyframe_track.h"
#include "motes/keys.h"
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
    // Plain floats land here; a derived row cannot, because a valid table never saves one.
    default:
      return FieldKind::kFloatField;
  }
}

int32_t FieldCount(const ShapeTypeTable& table) {
  return ShapeEditor::kBaseFields + static_cast<int32_t>(table.saveOrder.size() + table.tracks.size());
}

}  // namespace

ShapeEditor::ShapeEditor(void* context, TableShape* shape, int32_t flags)
    : TableEditor(context, static_cast<EmitterShape*>(shape), flags, shape->Table().typeName, fields_,
                  FieldCount(shape->Table()), facts_, 0) {
  static_assert(sizeof fields_ / sizeof fields_[0] == kMaxFields);
  static_assert(sizeof kShapeBaseRows / sizeof kShapeBaseRows[0] == kBaseFields);
  const ShapeTypeTable& table = shape->Table();
  int32_t n = 0;
  int32_t f = 0;
  facts_[f++] = kShapeBaseFacts;
  for (const ShapeBaseRow& base : kShapeBaseRows) {
    fields_[n++] = {base.key, FieldKind::kFloatField, base.defaultValue};
    facts_[f++] = FactsOf(base.key, kShapeBase, FieldKind::kFloatField, base.about);
  }
  facts_[f++] = kShapeElementFacts;
  for (const char* key : table.saveOrder) {
    const ShapeRow* row = FindShapeRow(table, key);
    // A text field has no number to show.
    const float shown = row->storage == ShapeStorage::kText ? 0.0f : row->defaultValue;
    fields_[n++] = {key, KindOf(row->storage), shown};
    facts_[f++] = FactsOf(key, kShapeElement, KindOf(row->storage), row->about);
  }
  for (const KeyFacts& record : table.recordFacts) facts_[f++] = record;
  // Track rows carry the float count of one key record: six for the
  // position track, one for a scalar track.
  for (const ShapeTrackRow& track : table.tracks) {
    const int32_t floats = IsKey(track.key, kPositionTrack) ? PointTrack::kFieldCount : ScalarTrack::kFieldCount;
    fields_[n++] = {track.key, FieldKind::kTrackField, static_cast<float>(floats)};
    facts_[f++] = TrackFactsOf(track.key, track.about);
  }
  // The attributes of the keys of the tracks it has: offsets and tangents
  // of the position track, the values of scalar ones.
  bool point = false, scalar = false;
  for (const ShapeTrackRow& track : table.tracks) (IsKey(track.key, kPositionTrack) ? point : scalar) = true;
  for (const auto& [kind, has] : {std::pair{TrackKeyKind::kTime, point || scalar},
                                  std::pair{TrackKeyKind::kScalar, scalar}, std::pair{TrackKeyKind::kOffset, point}}) {
    if (!has) continue;
    for (const KeyFacts& key : TrackKeyFacts(kind)) facts_[f++] = key;
  }
  SetFactCount(f);
}

}  // namespace motes
