#include "shapes/rect_shape_editor.h"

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
    {kWidth, FieldKind::kFloat, kAnchorFactor},
    {kHeight, FieldKind::kFloat, kAnchorFactor},
    {kOutline, FieldKind::kFlag, 1.0f},
    {kOrdered, FieldKind::kFlag, 0.0f},
    {kColumns, FieldKind::kCount, 1.0f},
    {kRows, FieldKind::kCount, 1.0f},
};

}  // namespace

RectShapeEditor::RectShapeEditor(void* context, EmitterShape* shape, int32_t flags)
    : TableEditor(context, shape, flags, kRectShapeName, kFields,
                  static_cast<int32_t>(sizeof kFields / sizeof kFields[0])) {}

}  // namespace motes
