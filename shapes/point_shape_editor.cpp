/*
 * Lists the point shape's seven editor fields, base values first, then the ordered flag, the count
 * and the position track, and hands them to TableEditor.
 */
#include "shapes/point_shape_editor.h"

#include "model/keys.h"
#include "model/shape_base.h"
#include "shapes/shape_constants.h"

namespace motes {
namespace {

// Track rows carry the key record's float count as their default.
constexpr FieldDescription kFields[] = {
    {kPositionX, FieldKind::kFloat, ShapeBase::kDefaultPosition.x},
    {kPositionY, FieldKind::kFloat, ShapeBase::kDefaultPosition.y},
    {kEmissionAngle, FieldKind::kFloat, ShapeBase::kDefaultEmissionAngle},
    {kSpreadAngle, FieldKind::kFloat, ShapeBase::kDefaultSpreadAngle},
    {kOrdered, FieldKind::kFlag, 0.0f},
    {kCount, FieldKind::kCount, static_cast<float>(kDefaultPointCount)},
    {kPositionTrack, FieldKind::kTrack, 6.0f},
};

}  // namespace

// The row count is computed as array size over element size, 7 here, and must match kFields
// because the base receives only a bare pointer and a length.
PointShapeEditor::PointShapeEditor(void* context, EmitterShape* shape, int32_t flags)
    : TableEditor(context, shape, flags, kPointShapeName, kFields,
                  static_cast<int32_t>(sizeof kFields / sizeof kFields[0])) {}

}  // namespace motes
