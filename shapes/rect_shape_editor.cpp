/*
 * Supplies TableEditor with the ten fields of the rectangle: four from the base, then size, flags
 * and counts in the order the shape saves them. There is no track row, since the rectangle has no
 * tracks.
 */
#include "shapes/rect_shape_editor.h"

#include "model/keys.h"
#include "model/shape_base.h"
#include "shapes/shape_constants.h"

namespace motes {
namespace {

// Track rows carry the key record's float count as their default.
constexpr FieldDescription kFields[] = {
    {kPositionX, FieldKind::kFloatField, ShapeBase::kDefaultPosition.x},
    {kPositionY, FieldKind::kFloatField, ShapeBase::kDefaultPosition.y},
    {kEmissionAngle, FieldKind::kFloatField, ShapeBase::kDefaultEmissionAngle},
    {kSpreadAngle, FieldKind::kFloatField, ShapeBase::kDefaultSpreadAngle},
    {kWidth, FieldKind::kFloatField, kAnchorFactor},
    {kHeight, FieldKind::kFloatField, kAnchorFactor},
    {kOutline, FieldKind::kFlagField, 1.0f},
    {kOrdered, FieldKind::kFlagField, 0.0f},
    {kColumns, FieldKind::kCountField, 1.0f},
    {kRows, FieldKind::kCountField, 1.0f},
};

}  // namespace

// The base gets kFields with its length, 10. The literal defaults repeat those in the rectangle's
// property table, so a change there has to be made here too.
RectShapeEditor::RectShapeEditor(void* context, EmitterShape* shape, int32_t flags)
    : TableEditor(context, shape, flags, kRectShapeName, kFields,
                  static_cast<int32_t>(sizeof kFields / sizeof kFields[0])) {}

}  // namespace motes
