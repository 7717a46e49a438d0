/*
 * Describes the mask shape to the editor as one constant table of eight fields, which the
 * constructor passes to TableEditor with the type name; no other logic lives here.
 */
#include "shapes/mask_shape_editor.h"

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
    {kFileName, FieldKind::kText, 0.0f},
    {kPositionTrack, FieldKind::kTrack, 6.0f},
};

}  // namespace

// kFields has static storage, so the pointer given to the base outlives each editor. The count
// comes from the array itself (8 rows here), so adding a row needs no second edit.
MaskShapeEditor::MaskShapeEditor(void* context, EmitterShape* shape, int32_t flags)
    : TableEditor(context, shape, flags, kMaskShapeName, kFields,
                  static_cast<int32_t>(sizeof kFields / sizeof kFields[0])) {}

}  // namespace motes
